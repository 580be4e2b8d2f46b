/*
 * Passes closures from a sending thread to an owner thread, with one mutex guarding the queue, the
 * closed flag and the result flags of each item. Send() blocks until Drain() has run its item or
 * Close() is called, so an owner that stops draining must close the channel to free its senders.
 */
#include "engine/ui_channel.h"

namespace ovl {

void UiChannel::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

bool UiChannel::Send(std::function<void()> task) {
  auto item = std::make_shared<Item>();
  item->task = std::move(task);
  std::function<void()> wakeUp;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(item);
    wakeUp = wakeUp_;
  }
  changed_.notify_all();
  // Called with the mutex released, because a wake-up may reach Drain(), which takes the same
  // mutex.
  if (wakeUp) wakeUp();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return item->finished || closed_; });
  return item->ran;
}

void UiChannel::Drain() {
  for (;;) {
    std::shared_ptr<Item> item;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || queue_.empty()) return;
      item = queue_.front();
      queue_.pop_front();
    }
    item->task();
    {
      std::lock_guard lock(mutex_);
      item->ran = true;
      item->finished = true;
    }
    changed_.notify_all();
  }
}

void UiChannel::Pump(const std::function<bool()>& done) {
  while (!done()) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (closed_) return;
    }
    Drain();
  }
}

void UiChannel::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
  }
  changed_.notify_all();
}

}  // namespace ovl
