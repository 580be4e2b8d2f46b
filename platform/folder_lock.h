// One run per software folder.
#pragma once

#include <memory>
#include <string>

namespace ovl::platform {

// An exclusive lock on a folder, held until destroyed. Taken on the folder itself: nothing is written there.
class FolderLock {
 public:
  // Nothing when another process holds the lock (or the folder cannot be opened).
  static std::unique_ptr<FolderLock> TryAcquire(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace ovl::platform
