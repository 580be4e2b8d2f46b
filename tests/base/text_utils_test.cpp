#include "base/text_utils.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

struct ExtractCase {
  std::string text, start, end, expected;
};

TEST(ExtractBetween, FindsMarkersWithoutRegardToCaseAndKeepsTheValueAsWritten) {
  const std::vector<ExtractCase> cases = {
      {"VERSION=2.1b\r\nDate=", "Version=", "\r\nDate=", "2.1b"},
      {"abc", "x", "c", "Introuvable"},                 // no start marker
      {"a<b>value", "<b>", "</b>", ""},                 // no end marker behind it
      {"</b>a<b>value", "<b>", "</b>", ""},             // end marker only before the start
      {"<b>1</b><b>2</b>", "<b>", "</b>", "1"},         // the first start marker counts
      {"<b>1</b>", "<b>", "", ""},                      // empty end marker
      {"abc", "", "c", "ab"},                           // empty start marker matches at once
      {"x\xC9T\xC9-val-y", "\xE9t\xE9", "Y", "-val-"},  // accented capital in the text, small in the marker
      {"\xE9"
       "cole=Paris;",
       "\xC9"
       "COLE=",
       ";", "Paris"},  // small in the text, capital in the marker
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractBetween(c.text, c.start, c.end), c.expected) << c.text;
  }
}

TEST(LowerAnsi, FollowsTheWindows1252Table) {
  EXPECT_EQ(LowerAnsi("AZaz09"), "azaz09");
  EXPECT_EQ(LowerAnsi("\xC0\xC9\xD6\xD7\xD8\xDE\xDF"), "\xE0\xE9\xF6\xD7\xF8\xFE\xDF");
  EXPECT_EQ(LowerAnsi("\x8A\x8C\x8E\x9F\x80"), "\x9A\x9C\x9E\xFF\x80");
  EXPECT_EQ(LowerAscii("\xC9T\xC9"), "\xC9t\xC9");
}

TEST(ReadWholeFile, ReadsAnySizeAndStopsAtAZeroByte) {
  test::TempDir dir;
  EXPECT_EQ(ReadWholeFile(dir.Path() + "missing"), "");
  EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), "");
  EXPECT_EQ(ReadWholeFile(dir.Write("zero", std::string("ab\0cd", 5))), "ab");
  EXPECT_EQ(ReadWholeFile(dir.Write("crlf", "a\r\nb\r\n")), "a\r\nb\r\n");
  const std::string big(300000, 'x');
  EXPECT_EQ(ReadWholeFile(dir.Write("big", big)), big);
}

#ifndef _WIN32  // Windows: whole_file_win_test.cpp
// What is not a regular file of bounded size gives nothing, at once: a folder, a named pipe without a writer
// (a plain open would wait for one for ever), an endless device through a link, a file past the bound.
TEST(ReadRegularFile, ReadsOnlyRegularFilesWithinTheBoundWithoutWaiting) {
  test::TempDir dir;
  dir.Write("folder/inside", "x");
  ASSERT_EQ(::mkfifo((dir.Path() + "pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir.Path() + "zero").c_str()), 0);
  ASSERT_EQ(::symlink((dir.Path() + "folder").c_str(), (dir.Path() + "folder-link").c_str()), 0);
  dir.Write("ten", "0123456789");
  ASSERT_EQ(::symlink((dir.Path() + "ten").c_str(), (dir.Path() + "ten-link").c_str()), 0);
  struct Case {
    const char* name;
    std::size_t limit;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"missing", kReadFileLimit, std::nullopt},
      {"folder", kReadFileLimit, std::nullopt},
      {"folder-link", kReadFileLimit, std::nullopt},
      {"pipe", kReadFileLimit, std::nullopt},
      {"zero", kReadFileLimit, std::nullopt},
      {"ten", 9, std::nullopt},
      {"ten", 10, "0123456789"},
      {"ten-link", kReadFileLimit, "0123456789"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRegularFile(dir.Path() + c.name, c.limit), c.expected) << c.name << " within " << c.limit;
    if (!c.expected && c.limit == kReadFileLimit) {
      EXPECT_EQ(ReadWholeFile(dir.Path() + c.name), "") << c.name;
    }
  }
  EXPECT_EQ(ReadRegularFile(dir.Write("zeros", std::string("a\0b", 3))), std::string("a\0b", 3));
}
#endif

TEST(FileExists, SeesFilesAndFolders) {
  test::TempDir dir;
  dir.Write("sub/file", "x");
  EXPECT_TRUE(FileExists(dir.Path() + "sub"));
  EXPECT_TRUE(FileExists(dir.Path() + "sub/file"));
  EXPECT_FALSE(FileExists(dir.Path() + "nowhere/file"));
}

TEST(ScanLeadingInt, ReadsLikePercentD) {
  EXPECT_EQ(ScanLeadingInt("12abc"), 12);
  EXPECT_EQ(ScanLeadingInt("  -5"), -5);
  EXPECT_EQ(ScanLeadingInt("+7"), 7);
  EXPECT_EQ(ScanLeadingInt("abc"), std::nullopt);
  EXPECT_EQ(ScanLeadingInt(""), std::nullopt);
  EXPECT_EQ(ScanLeadingInt("-"), std::nullopt);
  // Absurdly long numbers stay large and positive instead of overflowing.
  EXPECT_GT(*ScanLeadingInt("95000000000000000000000"), 1'000'000'000'000'000LL);
}

TEST(Cp1252ToUtf8, ConvertsAccentsAndThe0x80Block) {
  EXPECT_EQ(Cp1252ToUtf8("T\xE9l\xE9"
                         "charger"),
            "Télécharger");
  EXPECT_EQ(Cp1252ToUtf8("\x80 \x9C \x85"), "€ œ …");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace ovl
