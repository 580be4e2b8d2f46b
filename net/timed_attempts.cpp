#include "net/timed_attempts.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.h"

namespace ovl::net {
namespace {

// Everything one attempt shares with its caller. The attempt's thread holds it too, so an abandoned attempt
// that finishes late writes only here, never into anything the caller or a later attempt reads.
struct AttemptSlot {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::optional<std::string> result;
  CancelFlag cancel{false};
};

// Nothing when the attempt ran out of time; otherwise what it received.
std::optional<std::optional<std::string>> RunOneAttempt(const WorkFunction& work,
                                                        std::chrono::milliseconds limit) {
  auto slot = std::make_shared<AttemptSlot>();
  try {
    std::thread([slot, work] {
      std::optional<std::string> result = work(slot->cancel);
      const std::lock_guard lock(slot->mutex);
      slot->result = std::move(result);
      slot->done = true;
      slot->finished.notify_all();
    }).detach();
  } catch (const std::system_error& error) {
    // No thread, no attempt: it ends at once without an answer, like a server that cannot be reached.
    OVL_LOG(std::string("cannot start a worker thread: ") + error.what());
    return std::optional<std::string>();
  }
  std::unique_lock lock(slot->mutex);
  if (slot->finished.wait_for(lock, limit, [&] { return slot->done; })) return std::move(slot->result);
  slot->cancel = true;
  return std::nullopt;
}

}  // namespace

TimedAnswer RunTimedAttempts(const WorkFunction& work, std::chrono::milliseconds limit) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    if (auto result = RunOneAttempt(work, limit)) return {true, std::move(*result)};
    OVL_LOG("attempt " + std::to_string(attempt) + " ran out of its " + std::to_string(limit.count()) +
            " ms and was abandoned");
  }
  return {};
}

}  // namespace ovl::net
