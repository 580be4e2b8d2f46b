/*
 * Lower-cases, searches, replaces, parses and re-encodes strings byte by byte, with no state
 * shared between calls. LowerAnsiChar carries the Windows-1252 case rules, LowerAnsi applies it to
 * a whole text, and ExtractBetween searches in such lowered copies. Lowering turns one byte into
 * exactly one byte, so a position found in a lowered copy holds in the original too.
 */
#include "base/text_utils.h"

#include <cctype>
#include <cstdint>

namespace ovl {

char LowerAnsiChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  // 0xD7 is the multiplication sign, which sits among the accented capitals but has no lower case.
  // 0xC9 becomes 0xE9.
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) {
    return static_cast<char>(b + 0x20);
  }
  // These capitals do not follow the 0x20 distance: 0x8A becomes 0x9A, and 0x9F becomes 0xFF.
  switch (b) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<char>(b + 0x10);
    case 0x9F:
      return static_cast<char>(0xFF);
    default:
      return c;
  }
}

std::string LowerAnsi(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAnsiChar(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end) {
  const std::string lowered = LowerAnsi(text);
  // An empty start marker matches at position 0, so the value then begins with the text itself.
  const std::size_t startPos = lowered.find(LowerAnsi(start));
  if (startPos == std::string::npos) return std::string(kNotFound);
  const std::size_t valueStart = startPos + start.size();
  // An empty end marker would match at once; the value is then empty like a missing end marker.
  if (end.empty()) return {};
  const std::size_t endPos = lowered.find(LowerAnsi(end), valueStart);
  if (endPos == std::string::npos) return {};
  // Cut from the original, so the value keeps its case. In "<B>Ab</B>" with the markers "<b>" and
  // "</b>", valueStart is 3 and endPos is 5, which gives "Ab".
  return std::string(text.substr(valueStart, endPos - valueStart));
}

void ReplaceAll(std::string& target, std::string_view search, std::string_view replacement) {
  // An empty search text would match at `from` again and again without moving on, and the loop
  // would not end.
  if (search.empty()) return;
  std::string out;
  std::size_t from = 0;
  for (std::size_t pos; (pos = target.find(search, from)) != std::string::npos; from = pos + search.size()) {
    out.append(target, from, pos - from);
    out.append(replacement);
  }
  out.append(target, from);
  target = std::move(out);
}

std::string ReadWholeFile(const std::string& path) {
  std::string content = ReadRegularFile(path).value_or(std::string());
  // Readers of page and text formats stop at a zero byte, as a C string would.
  const std::size_t zero = content.find('\0');
  if (zero != std::string::npos) content.resize(zero);
  return content;
}

std::optional<long long> ScanLeadingInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t digitsStart = i;
  long long value = 0;
  constexpr long long kCap = 100'000'000'000'000'000LL;  // beyond any size or date we read; value * 10 fits
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Digits past the cap are consumed but dropped, so the value keeps at most 18 digits and
    // cannot overflow: twenty nines give eighteen nines.
    if (value < kCap) value = value * 10 + (text[i] - '0');
    ++i;
  }
  // Blanks or a sign without a digit are no number. Whatever follows the digits is ignored, so "
  // -12px" gives -12.
  if (i == digitsStart) return std::nullopt;
  return negative ? -value : value;
}

std::string Cp1252ToUtf8(std::string_view text) {
  // 0x80-0x9F: the Windows-1252 characters; 0 marks the five unassigned bytes, shown as U+FFFD.
  static constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    char32_t cp = b;
    if (b >= 0x80 && b < 0xA0) cp = kHigh[b - 0x80] ? kHigh[b - 0x80] : 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // Two bytes: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes are enough, since the table holds 16-bit values: 0x80 is U+20AC and becomes E2
      // 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string HexEscaped(std::string_view text, const std::function<bool(unsigned char)>& kept,
                       std::string_view prefix) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The prefix gets no escaping of its own: the result can be turned back without doubt only if
    // `kept` refuses the prefix's bytes. With the prefix "%", a refused '/' becomes "%2F".
    if (kept(b)) {
      out += c;
    } else {
      out += prefix;
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

}  // namespace ovl
