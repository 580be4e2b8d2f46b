/*
 * Reads files through the Win32 API and hands their bytes to a callback in pieces of at most
 * kReadPiece. A ReadableFolder holds no system handle here: it checks once that the path is a
 * directory, then keeps it as a prefix for file names, with fd_ at 0 as the mark of success. Read
 * and ReadRange pass a full path to ReadFrom, which opens the file, reads it at explicit offsets
 * and closes it on return. The callback must be done with its bytes before returning, as the next
 * piece reuses the buffer.
 */
#include <windows.h>

#include <algorithm>
#include <limits>

#include "base/file_pieces.h"
#include "base/wide_names.h"

namespace ovl {
namespace {

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Others may go on reading, writing, renaming or deleting the file while it is read, as on Linux.
std::optional<std::uint64_t> ReadFrom(const std::string& path, char* buffer, std::uint64_t offset,
                                      std::uint64_t length, const PieceHandler& piece) {
  const Handle file(CreateFileW(WideName(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return std::nullopt;
  std::uint64_t done = 0;
  while (done < length) {
    // Fits a DWORD because kReadPiece caps it, however large `length` is.
    const auto want = static_cast<DWORD>(std::min<std::uint64_t>(kReadPiece, length - done));
    // Each read says where it starts, as pread() does.
    OVERLAPPED at{};
    // The 64-bit position is split in two halves: 5 GiB, 0x140000000, gives Offset 0x40000000 and
    // OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer, want, &got, &at)) {
      // With an OVERLAPPED position, reading at or past the end fails with this code, so it counts
      // as a normal end and not as an error.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
    if (!piece(buffer, got)) return std::nullopt;
  }
  return done;
}

}  // namespace

ReadableFolder::ReadableFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
  // An empty path must leave here, since back() below needs at least one character. Returning
  // early leaves fd_ at -1, so IsOpen says false.
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  // Either kind of final slash is kept; otherwise "C:/data" becomes "C:/data/", so that a name can
  // simply be appended.
  path_ = path.back() == '/' || path.back() == '\\' ? path : path + '/';
  fd_ = 0;
}

ReadableFolder::~ReadableFolder() = default;

bool ReadableFolder::IsOpen() const {
  return fd_ >= 0;
}

std::optional<std::uint64_t> ReadableFolder::FileSize(const std::string& name) const {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  // Without the IsOpen test, an empty path_ would make `name` resolve against the current
  // directory.
  if (!IsOpen() || !GetFileAttributesExW(WideName(path_ + name).c_str(), GetFileExInfoStandard, &info)) {
    return std::nullopt;
  }
  // The high half is widened before the shift: a high part of 1 and a low part of 0 give 4 GiB.
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

// Left uninitialised: every byte handed out has just been read into it.
PieceReader::PieceReader() : buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {}

bool PieceReader::Read(const std::string& path, const PieceHandler& piece) {
  return ReadFrom(path, buffer_.get(), 0, std::numeric_limits<std::uint64_t>::max(), piece).has_value();
}

std::optional<std::uint64_t> PieceReader::ReadRange(const ReadableFolder& folder, const std::string& name,
                                                    std::uint64_t offset, std::uint64_t length,
                                                    const PieceHandler& piece) {
  // A folder that was not found has an empty path_, which would turn `name` into a path relative
  // to the current directory.
  if (!folder.IsOpen()) return std::nullopt;
  return ReadFrom(folder.path_ + name, buffer_.get(), offset, length, piece);
}

bool ReadInPieces(const std::string& path, const PieceHandler& piece) {
  PieceReader reader;
  return reader.Read(path, piece);
}

}  // namespace ovl
