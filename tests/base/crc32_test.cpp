#include "base/crc32.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/file_pieces.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

TEST(Crc32Test, KnownChecksumTexts) {
  // Lower-case hexadecimal without leading zeros, of contents and of bare values.
  const struct {
    std::string content;
    std::string text;
  } contents[] = {
      {"123456789", "cbf43926"},
      {"c", "6b9df6f"},
      {"", "0"},
      {"a", "e8b7be43"},
      {std::string("\0\0\0\0", 4), "2144df1c"},
  };
  for (const auto& c : contents) {
    EXPECT_EQ(ChecksumText(Crc32(0, c.content.data(), c.content.size())), c.text) << c.content;
  }
  const std::pair<std::uint32_t, std::string> values[] = {
      {0, "0"}, {0xABC, "abc"}, {0x0F00000F, "f00000f"}, {0xFFFFFFFF, "ffffffff"}};
  for (const auto& [crc, text] : values) EXPECT_EQ(ChecksumText(crc), text);
}

TEST(Crc32Test, ContinuesOverPieces) {
  const std::string whole = "123456789";
  EXPECT_EQ(Crc32(Crc32(0, whole.data(), 4), whole.data() + 4, 5), 0xCBF43926u);
}

TEST(Crc32Test, FileLargerThanTheReadPieceWithZeroBytes) {
  std::string content;
  for (unsigned i = 0; i < 700 * 1024 + 3; ++i)
    content += static_cast<char>(i * 7919u % 251u);  // many zero bytes
  test::TempDir dir;
  const std::string path = dir.Write("big.bin", content);
  EXPECT_EQ(FileChecksum(path), Crc32(0, content.data(), content.size()));
  EXPECT_EQ(ChecksumText(FileChecksum(dir.Write("digits.txt", "123456789"))), "cbf43926");
}

TEST(Crc32Test, UnreadableFileHasChecksumZero) {
  test::TempDir dir;
  EXPECT_EQ(FileChecksum(dir.Path() + "missing.bin"), 0u);
  dir.Write("folder/inside.txt", "x");
  EXPECT_EQ(FileChecksum(dir.Path() + "folder"), 0u);  // opens, but cannot be read
}

TEST(Crc32Test, OneReaderForManyFiles) {
  // What a folder scan does: one reader from file to file. A short file after a long one, an empty one, and
  // files that cannot be read each get their own checksum, whatever the reader held before.
  std::string big;
  for (unsigned i = 0; i < 300 * 1024 + 11; ++i) big += static_cast<char>(i * 31u % 253u);
  test::TempDir dir;
  dir.Write("folder/inside.txt", "x");
  const struct {
    std::string name;
    std::optional<std::string> content;  // none: not a readable file
  } files[] = {
      {"big.bin", big},   {"digits.txt", "123456789"}, {"missing.bin", std::nullopt},
      {"empty.txt", ""},  {"folder", std::nullopt},    {"c.txt", "c"},
      {"again.bin", big},
  };
  PieceReader reader;
  for (const auto& file : files) {
    if (file.content) dir.Write(file.name, *file.content);
    const std::uint32_t expected = file.content ? Crc32(0, file.content->data(), file.content->size()) : 0;
    EXPECT_EQ(FileChecksum(dir.Path() + file.name, reader), expected) << file.name;
  }
}

}  // namespace
}  // namespace ovl
