#include "base/file_pieces.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ovl {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

// Left uninitialised: every byte handed out has just been read into it.
PieceReader::PieceReader() : buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {}

bool PieceReader::Read(const std::string& path, const PieceHandler& piece) {
  // Plain read(): stdio would add its own buffer, a copy and an fstat per file.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return false;
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer_.get(), kReadPiece);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!piece(buffer_.get(), static_cast<std::size_t>(got))) return false;
  }
}

bool ReadInPieces(const std::string& path, const PieceHandler& piece) {
  PieceReader reader;
  return reader.Read(path, piece);
}

}  // namespace ovl
