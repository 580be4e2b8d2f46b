/*
 * Keeps one recorder for the whole process behind a mutex that both functions take.
 */
#include <mutex>

#include "platform/durability.h"

namespace ovl::platform {
namespace {

std::mutex recorderMutex;
DiskEventRecorder diskEventRecorder;

}  // namespace

void SetDiskEventRecorder(DiskEventRecorder recorder) {
  const std::lock_guard lock(recorderMutex);
  diskEventRecorder = std::move(recorder);
}

void RecordDiskEvent(DiskEvent event, const std::string& path) {
  const std::lock_guard lock(recorderMutex);
  // Runs under the lock, so a recorder must not call either function here.
  if (diskEventRecorder) diskEventRecorder(event, path);
}

}  // namespace ovl::platform
