/*
 * Checks that file names go from Windows-1252 bytes to wide characters and back without loss, and
 * that a wide character outside that table turns into "?".
 */
#include "base/wide_names.h"

#include <gtest/gtest.h>

#include <string>

namespace ovl {
namespace {

TEST(WideNamesTest, WindowsCharactersOfTheBytes) {
  const struct {
    std::string narrow;
    std::wstring wide;
  } cases[] = {
      {"radio.htm", L"radio.htm"},
      {"\xC9t\xE9 \x80.txt", L"\u00C9t\u00E9 \u20AC.txt"},
      {"\x8A\x9F\x85\x99", L"\u0160\u0178\u2026\u2122"},
      {"\x81\x8D\x8F\x90\x9D", L"\u0081\u008D\u008F\u0090\u009D"},  // unassigned: themselves
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideName(c.narrow), c.wide) << c.narrow;
    EXPECT_EQ(NarrowName(c.wide), c.narrow) << c.narrow;
  }
}

TEST(WideNamesTest, EveryByteRoundTripsAndOtherCharactersBecomeQuestionMarks) {
  std::string all;
  // Starts at 1, so the zero byte is not covered.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(WideName(all).size(), all.size());
  EXPECT_EQ(NarrowName(WideName(all)), all);
  // The two foreign characters give one "?" each, so four characters stay four bytes.
  EXPECT_EQ(NarrowName(L"a\u4E2D\u0100b"), "a??b");
}

}  // namespace
}  // namespace ovl
