#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/text_utils.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

// Binary reads (no CR LF turned into LF, no stop at ^Z), names in Windows-1252 whatever the code page, and
// nothing but regular files: a folder and a device name give nothing, at once.
TEST(ReadRegularFile, ReadsOnlyRegularFilesWholeAndByTheirWindows1252Names) {
  test::TempDir dir;
  dir.Write("folder/inside", "x");
  const std::string bytes = std::string("a\r\nb\x1A\r\nc\0d", 10);
  dir.Write("crlf", bytes);
  dir.Write("ten", "0123456789");
  dir.Write("\xC9t\xE9 \x80\x9C.txt", "accents");
  struct Case {
    std::string name;
    std::size_t limit;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"missing", kReadFileLimit, std::nullopt},
      {"folder", kReadFileLimit, std::nullopt},
      {"NUL", kReadFileLimit, std::nullopt},
      {"CON", kReadFileLimit, std::nullopt},
      {"ten", 9, std::nullopt},
      {"ten", 10, "0123456789"},
      {"crlf", kReadFileLimit, bytes},
      {"\xC9t\xE9 \x80\x9C.txt", kReadFileLimit, "accents"},
      {"\xE9t\xE9 \x80\x9C.TXT", kReadFileLimit, "accents"},  // names ignore case on Windows
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRegularFile(dir.Path() + c.name, c.limit), c.expected) << c.name << " within " << c.limit;
  }
  EXPECT_TRUE(FileExists(dir.Path() + "\xC9t\xE9 \x80\x9C.txt"));
  EXPECT_FALSE(FileExists(dir.Path() + "\xC8t\xE9 \x80\x9C.txt"));
}

}  // namespace
}  // namespace ovl
