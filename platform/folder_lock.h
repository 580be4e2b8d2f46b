// One run per software folder.
#pragma once

#include <cstdint>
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
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // the folder's descriptor (Linux) or the lock's handle (Windows)
};

}  // namespace ovl::platform
