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

using PieceHandler = std::function<bool(const char* data, std::size_t size)>;

// Reads one file after another through the same buffer: a folder of many small files costs one allocation,
// not one (and its page faults) per file.
class PieceReader {
 public:
  PieceReader();
  // Calls `piece` with each piece of the file in order; `piece` returns false to stop. False when the file
  // cannot be opened or read to its end, or when `piece` stopped the reading.
  bool Read(const std::string& path, const PieceHandler& piece);

 private:
  std::unique_ptr<char[]> buffer_;
};

// The same for a single file, with a buffer of its own.
bool ReadInPieces(const std::string& path, const PieceHandler& piece);

}  // namespace ovl
