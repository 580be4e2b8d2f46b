#include <isa-l/crc.h>

#include "base/crc32.h"

namespace ovl {

// ISA-L picks at run time the widest carry-less multiply the processor has (four 128-bit lanes at once with
// AVX-512): three to four times libdeflate's folding, so that checksumming keeps up with reading.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace ovl
