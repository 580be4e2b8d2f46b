/*
 * Converts bytes to base64 text and back, three bytes to four characters, both ways through a
 * 24-bit group with the first byte on top. Decoding refuses whatever encoding would not write, so
 * an accepted text encodes back to itself.
 */
#include "base/base64.h"

#include <cstdint>

namespace ovl {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64(const unsigned char* data, std::size_t size) {
  std::string text;
  // Rounded up to whole groups: 4 bytes reserve 4 * ((4 + 2) / 3) = 8 characters.
  text.reserve(4 * ((size + 2) / 3));
  for (std::size_t i = 0; i < size; i += 3) {
    const std::size_t left = size - i;
    std::uint32_t group = std::uint32_t{data[i]} << 16;
    if (left > 1) group |= std::uint32_t{data[i + 1]} << 8;
    if (left > 2) group |= data[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
  // An empty text passes and gives an empty vector, not nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding only at the very end: "xx==" or "xxx=".
    const std::size_t padding = !last ? 0 : text[i + 3] != '=' ? 0 : text[i + 2] != '=' ? 1 : 2;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      // Padding counts as zero bits, which keeps the group 24 bits wide; an '=' anywhere else goes
      // to Value and is refused as -1.
      const int value = j < 4 - padding ? Value(text[i + j]) : 0;
      if (value < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(value);
    }
    // The bits the padding leaves unused must be zero, or two texts would read as the same bytes.
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
    // "TWE=" makes the group 0x4D6100 with padding 1: its low byte is zero, and 0x4D and 0x61 are
    // kept.
    bytes.push_back(static_cast<unsigned char>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<unsigned char>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<unsigned char>(group));
  }
  return bytes;
}

}  // namespace ovl
