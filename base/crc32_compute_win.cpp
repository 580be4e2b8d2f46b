#include <zlib.h>

#include <algorithm>
#include <climits>

#include "base/crc32.h"

namespace ovl {

// ISA-L is not built for mingw-w64: zlib's CRC-32, which takes at most an unsigned int of bytes a call.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  auto bytes = static_cast<const Bytef*>(data);
  while (size > 0) {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    crc = static_cast<std::uint32_t>(crc32(crc, bytes, piece));
    bytes += piece;
    size -= piece;
  }
  return crc;
}

}  // namespace ovl
