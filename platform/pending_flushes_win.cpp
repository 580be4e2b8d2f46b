#include "platform/pending_flushes_win.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/text_utils.h"
#include "base/threads.h"
#include "base/wide_names.h"
#include "base/windows_error.h"

namespace ovl::platform::pending {
namespace {

// Flushes at once: enough for the disk to join them, few enough not to crowd a small machine.
constexpr int kFlushers = 4;

enum class State { kWaiting, kFlushing, kFailed, kOnDisk };

struct Files {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, State> states;
  // Paths to flush, in the order they were placed; one taken meanwhile is passed over.
  std::deque<std::string> queue;
  int flushers = 0;
  int busy = 0;

  bool Idle() const { return busy == 0 && (queue.empty() || flushers == 0); }
  void WaitNotFlushing(std::unique_lock<std::mutex>& lock, const std::string& path) {
    changed.wait(lock, [&] {
      const auto found = states.find(path);
      return found == states.end() || found->second != State::kFlushing;
    });
  }
};

// Shared with detached threads that may outlive everything else: never destroyed.
Files& TheFiles() {
  static Files* files = new Files;
  return *files;
}

bool IsSharingError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// The data of `path` to disk. An antivirus looking at the new file holds it for a moment: the opening is
// tried again for up to about two seconds. A file removed meanwhile has nothing left to flush.
bool FlushNow(const std::string& path) {
  const std::wstring wide = WideName(path);
  for (int attempt = 0;; ++attempt) {
    const HANDLE file =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const bool flushed = FlushFileBuffers(file);
      const DWORD error = GetLastError();
      CloseHandle(file);
      if (!flushed) OVL_LOG("cannot flush " + Cp1252ToUtf8(path) + ": " + WindowsErrorText(error));
      return flushed;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if (!IsSharingError(error) || attempt == 10) {
      OVL_LOG("cannot open " + Cp1252ToUtf8(path) + " to flush it: " + WindowsErrorText(error));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10 << std::min(attempt, 5)));
  }
}

// Flushes `path`, marked kFlushing, with the lock let go meanwhile.
bool FlushMarked(Files& files, std::unique_lock<std::mutex>& lock, const std::string& path) {
  ++files.busy;
  lock.unlock();
  const bool flushed = FlushNow(path);
  lock.lock();
  --files.busy;
  files.states[path] = flushed ? State::kOnDisk : State::kFailed;
  files.changed.notify_all();
  return flushed;
}

void Flusher() {
  Files& files = TheFiles();
  std::unique_lock lock(files.mutex);
  for (;;) {
    files.changed.wait(lock, [&] { return !files.queue.empty(); });
    const std::string path = std::move(files.queue.front());
    files.queue.pop_front();
    const auto found = files.states.find(path);
    if (found == files.states.end() || found->second != State::kWaiting) {
      files.changed.notify_all();
      continue;
    }
    found->second = State::kFlushing;
    FlushMarked(files, lock, path);
  }
}

}  // namespace

void Placed(const std::string& path, Known known) {
  Files& files = TheFiles();
  std::unique_lock lock(files.mutex);
  files.WaitNotFlushing(lock, path);
  switch (known) {
    case Known::kNothing:
      files.states.erase(path);
      return;
    case Known::kOnDisk:
      files.states[path] = State::kOnDisk;
      return;
    case Known::kPending:
      break;
  }
  files.states[path] = State::kWaiting;
  files.queue.push_back(path);
  // Threads as the work asks for them; without any, the barrier flushes the files itself.
  if (files.flushers < kFlushers && files.busy == files.flushers &&
      StartDetachedThread("the flushes", Flusher)) {
    ++files.flushers;
  }
  files.changed.notify_all();
}

void Adopt(const std::string& path) {
  {
    Files& files = TheFiles();
    const std::lock_guard lock(files.mutex);
    if (files.states.contains(path)) return;
  }
  Placed(path);
}

Known Take(const std::string& path) {
  Files& files = TheFiles();
  std::unique_lock lock(files.mutex);
  files.WaitNotFlushing(lock, path);
  const auto found = files.states.find(path);
  if (found == files.states.end()) return Known::kNothing;
  const Known known = found->second == State::kOnDisk ? Known::kOnDisk : Known::kPending;
  files.states.erase(found);
  files.changed.notify_all();
  return known;
}

bool FlushAll() {
  Files& files = TheFiles();
  std::unique_lock lock(files.mutex);
  files.changed.wait(lock, [&] { return files.Idle(); });
  std::vector<std::string> again;
  for (const auto& [path, state] : files.states) {
    if (state == State::kWaiting || state == State::kFailed) again.push_back(path);
  }
  bool flushed = true;
  for (const std::string& path : again) {
    files.WaitNotFlushing(lock, path);
    const auto found = files.states.find(path);
    if (found == files.states.end() || found->second == State::kOnDisk) continue;
    found->second = State::kFlushing;
    flushed = FlushMarked(files, lock, path) && flushed;
  }
  return flushed;
}

void Settle() {
  Files& files = TheFiles();
  std::unique_lock lock(files.mutex);
  files.changed.wait(lock, [&] { return files.Idle(); });
}

}  // namespace ovl::platform::pending
