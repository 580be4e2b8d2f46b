#include "base/crc32.h"

#include <isa-l/crc.h>

#include "base/file_pieces.h"

namespace ovl {

// ISA-L picks at run time the widest carry-less multiply the processor has (four 128-bit lanes at once with
// AVX-512): three to four times libdeflate's folding, so that checksumming keeps up with reading.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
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
