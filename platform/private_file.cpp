#include "platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ovl::platform {

PrivateFileWriting WriteNewPrivateFile(const std::string& path, std::string_view bytes) {
  // O_EXCL with O_CREAT refuses any existing entry, a link included; the mode is given at creation so that
  // the file is never readable by others, not even for an instant.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {errno == EEXIST ? PrivateFileFault::kExists : PrivateFileFault::kCreate, errno};
  int error = 0;
  for (std::size_t written = 0; error == 0 && written < bytes.size();) {
    const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
    } else if (result == 0) {
      error = EIO;  // a write that takes nothing would never end
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    return {PrivateFileFault::kWrite, error};
  }
  return {};
}

}  // namespace ovl::platform
