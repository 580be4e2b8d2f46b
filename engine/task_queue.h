// The calls queued for one thread, run there one at a time in the order they came. Any thread posts; the
// owner runs them. The update run's own thread lives on one; a front end without an event loop of its own
// (the terminal, the tests) takes the run's calls on another.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace ovl {

class TaskQueue {
 public:
  // Any thread: queues `task` and returns at once; false, the task dropped, once the queue is closed.
  bool Post(std::function<void()> task);

  // Owner: runs the tasks as they come until `done()` holds after one of them (or at once), or the queue is
  // closed.
  void RunUntil(const std::function<bool()>& done);
  // Owner: runs the tasks as they come until the queue is closed.
  void RunUntilClosed() {
    RunUntil([] { return false; });
  }

  // Any thread: no task runs any more, queued ones are dropped, and the owner's RunUntil returns once the
  // task under way (if any) has returned.
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
};

}  // namespace ovl
