// CRC-32 (IEEE 802.3, reflected, as zlib computes it) and the checksum text of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ovl {

// Continues a CRC-32 over more bytes; start with 0.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);
// The CRC-32 of two pieces one after the other, from the CRC-32 of each and the length of the second.
std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);
// Lower-case hexadecimal without leading zeros; 0 is "0".
std::string ChecksumText(std::uint32_t crc);
// The CRC-32 of a file's whole content, read in pieces; 0 when the file cannot be read whole. (A folder's
// files: FileChecksums.)
std::uint32_t FileChecksum(const std::string& path);

}  // namespace ovl
