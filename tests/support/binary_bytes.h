// Test contents that look like a binary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ovl::test {

// Bytes that differ from one seed to the next, zero bytes and lone CR/LF included.
inline std::string BinaryBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace ovl::test
