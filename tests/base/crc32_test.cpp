/*
 * Checks the checksum functions against known values and against each other: computed whole,
 * continued over pieces, combined from two separate checksums, and read from a file. The plain
 * computation is tied to known texts first, then serves as the reference for the combined and file
 * results.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

TEST(Crc32Test, CombinedChecksumOfTwoPieces) {
  const std::string whole = "123456789abcdef";
  const std::uint32_t expected = Crc32(0, whole.data(), whole.size());
  // Both ends are included, so each piece is empty once: at split 0 the first, at 15 the second.
  for (std::size_t split = 0; split <= whole.size(); ++split) {
    const std::uint32_t first = Crc32(0, whole.data(), split);
    const std::uint32_t second = Crc32(0, whole.data() + split, whole.size() - split);
    EXPECT_EQ(Crc32Combine(first, second, whole.size() - split), expected) << split;
  }
}

TEST(Crc32Test, CombinedChecksumRightPastTwoAndFourGiB) {
  // A length held in 32 bits (zlib's on Windows) goes wrong at these sizes: checked against the checksum
  // computed byte by byte over a second piece of zeros, at each size on the way.
  const std::string head = "123456789";
  const std::uint32_t headCrc = Crc32(0, head.data(), head.size());
  const std::vector<char> zeros(1 << 20, '\0');
  std::uint32_t whole = headCrc;
  std::uint32_t second = 0;
  std::uint64_t length = 0;
  // The sizes must rise, because the loop extends the same two checksums from one size to the
  // next. Each byte is thus processed once per checksum, and the zeros are never held in memory
  // beyond 1 MiB.
  for (const std::uint64_t at :
       {1ull, 4099ull, (1ull << 31) - 1, 1ull << 31, (1ull << 31) + 16, 1ull << 32, (1ull << 32) + 16}) {
    while (length < at) {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), at - length));
      whole = Crc32(whole, zeros.data(), piece);
      second = Crc32(second, zeros.data(), piece);
      length += piece;
    }
    EXPECT_EQ(Crc32Combine(headCrc, second, length), whole) << length;
  }
}

TEST(Crc32Test, FileLargerThanTheReadPieceWithZeroBytes) {
  std::string content;
  // As 251 is prime and does not divide 7919, a zero comes about once in 251 bytes. The product
  // wraps past 32 bits near the end, which unsigned arithmetic allows.
  for (unsigned i = 0; i < 700 * 1024 + 3; ++i)
    content += static_cast<char>(i * 7919u % 251u);  // many zero bytes
  test::TempDir dir;
  const std::string path = dir.Write("big.bin", content);
  EXPECT_EQ(FileChecksum(path), Crc32(0, content.data(), content.size()));
  EXPECT_EQ(ChecksumText(FileChecksum(dir.Write("digits.txt", "123456789"))), "cbf43926");
}

// Zero is also the checksum of an empty file, so the value alone cannot tell the two apart.
TEST(Crc32Test, UnreadableFileHasChecksumZero) {
  test::TempDir dir;
  EXPECT_EQ(FileChecksum(dir.Path() + "missing.bin"), 0u);
  dir.Write("folder/inside.txt", "x");
  EXPECT_EQ(FileChecksum(dir.Path() + "folder"), 0u);  // opens, but cannot be read
}

}  // namespace
}  // namespace ovl
