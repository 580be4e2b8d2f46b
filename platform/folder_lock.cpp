#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/log.h"
#include "base/text_utils.h"

namespace ovl::platform {

// flock locks belong to the open file description: a second open of the folder, in this process or in
// another, conflicts with the first, and the lock goes away with the last descriptor, even after a crash.
std::unique_ptr<FolderLock> FolderLock::TryAcquire(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) {
    const int error = errno;
    OVL_LOG("cannot open \"" + Cp1252ToUtf8(folder) + "\" to lock it: " + std::strerror(error));
    return nullptr;
  }
  int result = 0;
  while ((result = flock(fd, LOCK_EX | LOCK_NB)) == -1 && errno == EINTR) {
  }
  if (result == -1) {
    const int error = errno;
    OVL_LOG("\"" + Cp1252ToUtf8(folder) + "\" cannot be locked: " + std::strerror(error));
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
  const auto fd = static_cast<int>(handle_);
  flock(fd, LOCK_UN);
  close(fd);
}

}  // namespace ovl::platform
