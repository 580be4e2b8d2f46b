#include "base/file_checksums.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "tests/support/binary_bytes.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

TEST(FileChecksumsTest, EachFileAsOneThreadWouldChecksumIt) {
  // Sizes around the part one thread reads before a file is shared out (made small here, and not a multiple
  // of the reading buffer), so that the ranges put together, an uneven last range included, must give the
  // checksum of the whole file. Each thread reads one file after another through one buffer: short files
  // after long ones, empty ones and unreadable ones each get their own checksum, whatever the buffer held
  // before.
  constexpr std::size_t kPart = 3 * 256 * 1024 + 5;
  test::TempDir dir;
  dir.Write("folder/inside.txt", "x");
  const struct {
    std::string name;
    std::optional<std::string> content;  // none: not a readable file
  } files[] = {
      {"digits.txt", "123456789"},
      {"split.bin", test::BinaryBytes(kPart + 3 * 256 * 1024 + 7, 1)},
      {"missing.bin", std::nullopt},
      {"empty.txt", ""},
      {"exact.bin", test::BinaryBytes(kPart, 2)},
      {"folder", std::nullopt},
      {"one-more.bin", test::BinaryBytes(kPart + 1, 3)},
      {"big.bin", test::BinaryBytes(300 * 1024 + 11, 4)},
      {"c.txt", "c"},
      {"again.bin", test::BinaryBytes(300 * 1024 + 11, 4)},
  };
  std::vector<std::string> names;
  std::vector<std::uint32_t> expected;
  for (const auto& file : files) {
    if (file.content) dir.Write(file.name, *file.content);
    names.push_back(file.name);
    expected.push_back(file.content ? Crc32(0, file.content->data(), file.content->size()) : 0);
  }
  EXPECT_EQ(FileChecksums(dir.Path(), names, kPart), expected);
  EXPECT_EQ(FileChecksums(dir.Path(), names), expected);
  EXPECT_EQ(FileChecksums(dir.Path() + "nowhere/", names, kPart),
            std::vector<std::uint32_t>(names.size(), 0));

  // With the SHA-256 beside it, from the same read: the same checksums, and each file's size and digest.
  const std::vector<FileDigests> digests = FileChecksumsAndSha256s(dir.Path(), names);
  ASSERT_EQ(digests.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(digests[i].crc, expected[i]);
    ASSERT_EQ(digests[i].sha256.has_value(), files[i].content.has_value());
    if (!files[i].content) continue;
    EXPECT_EQ(digests[i].sha256->size, files[i].content->size());
    EXPECT_EQ(digests[i].sha256->digest, *Sha256Of(*files[i].content));
  }
  for (const FileDigests& missing : FileChecksumsAndSha256s(dir.Path() + "nowhere/", names)) {
    EXPECT_EQ(missing.crc, 0u);
    EXPECT_FALSE(missing.sha256);
  }
}

}  // namespace
}  // namespace ovl
