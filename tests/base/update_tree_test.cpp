/*
 * Checks two questions asked of listed names: whether a name may stand as a single file name in a
 * folder, and whether its extension marks a text file. Both tests are tables of a name and the
 * expected answer.
 */
#include "base/update_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace ovl {
namespace {

// Dots as such are not refused: "...", "x..y" and ".hidden" pass while "." and ".." do not. One
// slash of either kind or one control byte is enough for a refusal.
TEST(UpdateTreeTest, SafeAndUnsafeListedNames) {
  const struct {
    // A std::string, not a char pointer, so that the last row can hold a zero byte; its length of
    // 8 is given because the literal would otherwise end there.
    std::string name;
    bool safe;
  } cases[] = {
      {"a.htm", true},
      {".hidden", true},
      {"...", true},
      {"Radio \xC9t\xE9.htm", true},
      {"x..y", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../up.htm", false},
      {"a/b.htm", false},
      {"/etc/passwd", false},
      {"a\\b.htm", false},
      {"..\\up", false},
      {"tab\tname", false},
      {"line\nname", false},
      {"del\x7fname", false},
      {std::string("nul\0name", 8), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeListedName(c.name), c.safe) << c.name;
}

// The dot is required, so "txt" and "a_txt" fail, while ".htm" with nothing before it passes. The
// last extension counts: "page.html.gz" is no text file.
TEST(UpdateTreeTest, TextFileNames) {
  // By the extension only; accented capitals do not disturb the lower-casing.
  const struct {
    std::string name;
    bool text;
  } cases[] = {
      {"Lisez-moi.txt", true}, {"LISEZ-MOI.TXT", true}, {"radio.htm", true},
      {"radio.HTML", true},    {"\xC9TOILE.Htm", true}, {"notes.txt.bak", false},
      {"a.htmx", false},       {".htm", true},          {"x.txt.bin", false},
      {"page.html.gz", false}, {"a.HTM", true},         {"Ondaleo.exe", false},
      {"logo.png", false},     {"txt", false},          {"a_txt", false},
      {"a.tx", false},         {"a.ht", false},         {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTextFileName(c.name), c.text) << c.name;
}

}  // namespace
}  // namespace ovl
