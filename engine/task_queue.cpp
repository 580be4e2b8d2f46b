/*
 * Hands tasks from posting threads to the owner's loop through a deque and a closed flag, both
 * under one mutex, with a condition variable to wake the loop.
 */
#include "engine/task_queue.h"

namespace ovl {

bool TaskQueue::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  changed_.notify_all();
  return true;
}

void TaskQueue::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closed_ || !tasks_.empty(); });
      // Closing wins over waiting tasks.
      if (closed_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Run with the mutex released, so the task may itself call Post or Close without deadlock.
    task();
  }
}

void TaskQueue::Close() {
  std::deque<std::function<void()>> dropped;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    // Destroyed outside the lock: a task's captures may post (and so lock) as they go.
    dropped.swap(tasks_);
  }
  changed_.notify_all();
}

bool TaskQueue::Closed() const {
  const std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace ovl
