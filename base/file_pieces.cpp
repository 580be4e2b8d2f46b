/*
 * Reads files through POSIX descriptors and hands their bytes to a callback in pieces of at most
 * kReadPiece. Read and ReadRange both end in ReadFrom, which opens the file, loops over pread()
 * into the reader's buffer and closes it on every way out. ReadableFolder holds a directory
 * descriptor against which names are resolved. The buffer is overwritten by the next piece, so a
 * callback must use or copy its bytes before returning, and one PieceReader must not serve two
 * threads at once.
 */
#include "base/file_pieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace ovl {
namespace {

// A descriptor closed when it goes; negative when nothing was opened.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor twice, perhaps after the number had been given to
  // another file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Plain pread(): stdio would add its own buffer, a copy and an fstat per file.
std::optional<std::uint64_t> ReadFrom(int folderFd, const std::string& name, char* buffer,
                                      std::uint64_t offset, std::uint64_t length, const PieceHandler& piece) {
  const Descriptor file(::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return std::nullopt;
  std::uint64_t done = 0;
  while (done < length) {
    // With full reads, a range of 600 KiB is asked for as 256, 256 and 88 KiB.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadPiece, length - done));
    const ssize_t got = ::pread(file.Get(), buffer, want, static_cast<off_t>(offset + done));
    // End of file before `length` is no error: the caller sees it from a smaller count.
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the call before any byte was read; `done` is unchanged, so the same
      // place is read again.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    done += static_cast<std::uint64_t>(got);
    // Stopping gives the same empty result as a read error, even when the piece was the last one.
    if (!piece(buffer, static_cast<std::size_t>(got))) return std::nullopt;
  }
  return done;
}

}  // namespace

ReadableFolder::ReadableFolder(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ReadableFolder::~ReadableFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadableFolder::IsOpen() const {
  return fd_ >= 0;
}

std::optional<std::uint64_t> ReadableFolder::FileSize(const std::string& name) const {
  struct stat info {};
  // Flags of 0 follow symbolic links, so the size is that of the target, the file ReadFrom would
  // open.
  if (::fstatat(fd_, name.c_str(), &info, 0) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Left uninitialised: every byte handed out has just been read into it.
PieceReader::PieceReader() : buffer_(std::make_unique_for_overwrite<char[]>(kReadPiece)) {}

bool PieceReader::Read(const std::string& path, const PieceHandler& piece) {
  // AT_FDCWD makes a relative path start from the current directory, and the largest length means
  // reading until end of file.
  return ReadFrom(AT_FDCWD, path, buffer_.get(), 0, std::numeric_limits<std::uint64_t>::max(), piece)
      .has_value();
}

std::optional<std::uint64_t> PieceReader::ReadRange(const ReadableFolder& folder, const std::string& name,
                                                    std::uint64_t offset, std::uint64_t length,
                                                    const PieceHandler& piece) {
  if (!folder.IsOpen()) return std::nullopt;
  return ReadFrom(folder.fd_, name, buffer_.get(), offset, length, piece);
}

bool ReadInPieces(const std::string& path, const PieceHandler& piece) {
  PieceReader reader;
  return reader.Read(path, piece);
}

}  // namespace ovl
