// The files read whole, declared in text_utils.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/log.h"
#include "base/text_utils.h"

namespace ovl {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) OVL_LOG("cannot read " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::string> content;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    OVL_LOG("cannot read " + path + ": " + std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    OVL_LOG("cannot read " + path + ": not a regular file");
  } else if (static_cast<std::uintmax_t>(info.st_size) > limit) {
    OVL_LOG("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
  } else {
    // The size is read again from the file itself: one that grows past the bound while read is refused too.
    std::string bytes;
    char buffer[64 * 1024];
    bool failed = false;
    while (true) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        OVL_LOG("cannot read " + path + ": " + std::strerror(errno));
        failed = true;
        break;
      }
      if (n == 0) break;
      if (bytes.size() + static_cast<std::size_t>(n) > limit) {
        OVL_LOG("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
        failed = true;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (!failed) content = std::move(bytes);
  }
  ::close(fd);
  return content;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace ovl
