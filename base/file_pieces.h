// Files read piece by piece, so that no file of any size is ever held whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace ovl {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Large enough for the hardware-assisted checksum to run at full speed, small enough to stay in cache.
inline constexpr std::size_t kReadPiece = 256 * 1024;

// Calls `piece` with each piece of the file in order; `piece` returns false to stop. False when the file
// cannot be opened or read to its end, or when `piece` stopped the reading.
bool ReadInPieces(const std::string& path,
                  const std::function<bool(const char* data, std::size_t size)>& piece);

}  // namespace ovl
