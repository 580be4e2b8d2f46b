// Where the program's threads start. A thread the system refuses is a failure its caller handles (logged
// here with its cause), never an exception that ends the program.
#pragma once

#include <functional>
#include <thread>

namespace ovl {

// Runs `work` on a new thread that nobody waits for; false, with `work` not run, when no thread could be
// had. What `work` uses must outlive it.
bool StartDetachedThread(const char* what, std::function<void()> work);

// A thread waited for when this goes (or at Join).
class JoinedThread {
 public:
  JoinedThread() = default;
  // Runs `work` on a new thread; Started() says whether the system gave one.
  JoinedThread(const char* what, std::function<void()> work);
  ~JoinedThread() { Join(); }
  JoinedThread(JoinedThread&&) = default;
  JoinedThread& operator=(JoinedThread&& other) noexcept;
  JoinedThread(const JoinedThread&) = delete;
  JoinedThread& operator=(const JoinedThread&) = delete;

  bool Started() const { return thread_.joinable(); }
  void Join();

 private:
  std::thread thread_;
};

}  // namespace ovl
