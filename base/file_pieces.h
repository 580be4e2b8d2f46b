// Files read piece by piece, so that no file of any size is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovl {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A folder whose files are read by name: opened once, so that a scan resolves the folder's path once, not
// once per file.
class ReadableFolder {
 public:
  // `path` with or without its final '/'.
  explicit ReadableFolder(const std::string& path);
  ReadableFolder(const ReadableFolder&) = delete;
  ReadableFolder& operator=(const ReadableFolder&) = delete;
  ~ReadableFolder();
  bool IsOpen() const;
  // The size of its file `name`; nothing when there is no such file.
  std::optional<std::uint64_t> FileSize(const std::string& name) const;

 private:
  friend class PieceReader;
  int fd_ = -1;       // the folder open (Linux), 0 once found (Windows); negative when neither
  std::string path_;  // Windows: the folder's path with its final '/', the start of its files' paths
};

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
  // The same for at most `length` bytes from `offset` on, of the file `name` of `folder`. The number of
  // bytes read, fewer when the file ends first; nothing when the file cannot be opened or read, or when
  // `piece` stopped the reading.
  std::optional<std::uint64_t> ReadRange(const ReadableFolder& folder, const std::string& name,
                                         std::uint64_t offset, std::uint64_t length,
                                         const PieceHandler& piece);

 private:
  std::unique_ptr<char[]> buffer_;
};

// The same for a single file, with a buffer of its own.
bool ReadInPieces(const std::string& path, const PieceHandler& piece);

}  // namespace ovl
