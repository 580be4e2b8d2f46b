/*
 * Converts names between Windows-1252 bytes and wide characters, one character for each byte. Only
 * 0x80-0x9F needs the table, as the other bytes equal their character codes. WideName indexes the
 * table and NarrowName searches it; its entries are distinct, so the search finds the byte that
 * WideName started from.
 */
#include "base/wide_names.h"

#include <algorithm>
#include <array>

namespace ovl {
namespace {

// 0x80-0x9F; the unassigned 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for themselves.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::wstring WideName(std::string_view name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    wide += static_cast<wchar_t>(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
  }
  return wide;
}

std::string NarrowName(std::wstring_view name) {
  std::string narrow;
  narrow.reserve(name.size());
  for (const wchar_t w : name) {
    const auto code = static_cast<unsigned long>(w);
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      narrow += static_cast<char>(code);
      continue;
    }
    const auto found = std::find(kHigh.begin(), kHigh.end(), static_cast<char16_t>(code));
    // The cast to char16_t drops the high bits where wchar_t is wider; without the range check,
    // U+120AC would pass for U+20AC and become 0x80.
    narrow +=
        code <= 0xFFFF && found != kHigh.end() ? static_cast<char>(0x80 + (found - kHigh.begin())) : '?';
  }
  return narrow;
}

}  // namespace ovl
