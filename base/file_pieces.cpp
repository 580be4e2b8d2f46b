#include "base/file_pieces.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace ovl {

// Left uninitialised: every byte handed out has just been read into it.
PieceReader::PieceReader() : buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {}

bool PieceReader::Read(const std::string& path, const PieceHandler& piece) {
  return ReadRange(AT_FDCWD, path, 0, std::numeric_limits<std::uint64_t>::max(), piece).has_value();
}

std::optional<std::uint64_t> PieceReader::ReadRange(int folderFd, const std::string& name,
                                                    std::uint64_t offset, std::uint64_t length,
                                                    const PieceHandler& piece) {
  // Plain pread(): stdio would add its own buffer, a copy and an fstat per file.
  const FileDescriptor file(::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return std::nullopt;
  std::uint64_t done = 0;
  while (done < length) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, length - done));
    const ssize_t got = ::pread(file.Get(), buffer_.get(), want, static_cast<off_t>(offset + done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    done += static_cast<std::uint64_t>(got);
    if (!piece(buffer_.get(), static_cast<std::size_t>(got))) return std::nullopt;
  }
  return done;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadInPieces(const std::string& path, const PieceHandler& piece) {
  PieceReader reader;
  return reader.Read(path, piece);
}

}  // namespace ovl
