#include "base/threads.h"

#include <system_error>

#include "base/log.h"

namespace ovl {
namespace {

std::thread Launch(const char* what, std::function<void()> work) {
  try {
    return std::thread(std::move(work));
  } catch (const std::system_error& error) {
    OVL_LOG(std::string("cannot start the thread of ") + what + ": " + error.what());
    return {};
  }
}

}  // namespace

bool StartDetachedThread(const char* what, std::function<void()> work) {
  std::thread thread = Launch(what, std::move(work));
  if (!thread.joinable()) return false;
  thread.detach();
  return true;
}

JoinedThread::JoinedThread(const char* what, std::function<void()> work)
    : thread_(Launch(what, std::move(work))) {}

JoinedThread& JoinedThread::operator=(JoinedThread&& other) noexcept {
  if (this != &other) {
    Join();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void JoinedThread::Join() {
  if (!thread_.joinable()) return;
  // Let go of by its own thread (its owner went with its last task): it cannot wait for itself.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace ovl
