#include "base/crc32.h"

#include <array>

#include "base/file_pieces.h"

namespace ovl {

namespace {

// Polynomials over GF(2) modulo the CRC-32 polynomial, reflected as the checksum is: bit 31 is x^0.
constexpr std::uint32_t kPolynomial = 0xEDB88320;

constexpr std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(2^k) for k = 0..31, each the square of the one before. The order of x divides 2^32 - 1, so x^(2^32) is
// x again and these 32 serve every length.
constexpr std::array<std::uint32_t, 32> kPowersOfTwo = [] {
  std::array<std::uint32_t, 32> powers{};
  std::uint32_t power = 1u << 30;  // x^1
  for (std::uint32_t& p : powers) {
    p = power;
    power = MultiplyModP(power, power);
  }
  return powers;
}();

// x^(8 * bytes): appending `bytes` zero bytes to a message multiplies its remainder by this.
std::uint32_t ShiftOfBytes(std::uint64_t bytes) {
  std::uint32_t power = 1u << 31;  // x^0
  // 8 * bytes, one bit of it at a time: bit k of `bytes` is x^(2^(k + 3)).
  for (unsigned k = 3; bytes != 0; bytes >>= 1, ++k) {
    if (bytes & 1) power = MultiplyModP(kPowersOfTwo[k % kPowersOfTwo.size()], power);
  }
  return power;
}

}  // namespace

// zlib's own combine takes the length as a long, 32 bits on Windows: wrong, or endless, past 2 GiB there.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  return MultiplyModP(ShiftOfBytes(secondLength), first) ^ second;
}

std::string ChecksumText(std::uint32_t crc) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[crc & 0xF]);
    crc >>= 4;
  } while (crc != 0);
  return text;
}

std::uint32_t FileChecksum(const std::string& path) {
  std::uint32_t crc = 0;
  const bool whole = ReadInPieces(path, [&crc](const char* data, std::size_t size) {
    crc = Crc32(crc, data, size);
    return true;
  });
  // A file that could not be read to its end has no checksum, like one that could not be opened.
  return whole ? crc : 0;
}

}  // namespace ovl
