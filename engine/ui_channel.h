// Hands an outcome from a worker thread to the thread that owns the run, and waits until it was handled:
// the run's state is only ever touched on its owner's thread, one handler at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ovl {

class UiChannel {
 public:
  // Called from the sending thread when a task is queued, so that the owner schedules Drain() on its thread.
  void SetWakeUp(std::function<void()> wakeUp);

  // Worker side: queues `task` and waits until the owner has run it (true) or the channel closed (false).
  bool Send(std::function<void()> task);

  // Owner side: runs the tasks queued so far.
  void Drain();
  // Owner side: runs tasks as they come until `done()` holds after one of them (or at once).
  void Pump(const std::function<bool()>& done);
  // Owner side: no task runs any more; senders waiting now or later return false at once.
  void Close();

 private:
  struct Item {
    std::function<void()> task;
    bool finished = false;
    bool ran = false;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Item>> queue_;
  std::function<void()> wakeUp_;
  bool closed_ = false;
};

}  // namespace ovl
