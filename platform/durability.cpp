/*
 * Takes the folders in order, flushes each filesystem at its first folder and stops at the first
 * failure.
 */
#include "platform/durability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "base/log.h"
#include "base/text_utils.h"

namespace ovl::platform {
bool FlushFileSystems(const std::vector<std::string>& folders) {
  std::set<dev_t> flushed;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      OVL_LOG("cannot open " + Cp1252ToUtf8(folder) + " to flush it: " + std::strerror(errno));
      return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    // One flush per filesystem: the folders of an update usually share one.
    if (ok && flushed.insert(info.st_dev).second) ok = ::syncfs(fd) == 0;
    // Kept before close, which may overwrite the errno that the log line needs.
    const int error = errno;
    ::close(fd);
    if (!ok) {
      OVL_LOG("flushing the files under " + Cp1252ToUtf8(folder) + " failed: " + std::strerror(error));
      return false;
    }
    // Recorded for each existing folder, even without a new flush: two folders on one device give
    // one syncfs and two Barrier events.
    RecordDiskEvent(DiskEvent::Barrier, folder);
  }
  return true;
}

}  // namespace ovl::platform
