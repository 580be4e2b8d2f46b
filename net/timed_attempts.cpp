#include "net/timed_attempts.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "base/threads.h"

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

// How often a wait looks at the caller's stop.
constexpr std::chrono::milliseconds kStopLook{100};

bool IsSet(const CancelFlag* flag) {
  return flag != nullptr && flag->load();
}

// Nothing when the attempt ran out of time or was stopped; otherwise what it received.
std::optional<std::optional<std::string>> RunOneAttempt(const WorkFunction& work,
                                                        std::chrono::milliseconds limit,
                                                        const CancelFlag* stop) {
  auto slot = std::make_shared<AttemptSlot>();
  const bool started = StartDetachedThread("an attempt", [slot, work] {
    std::optional<std::string> result = work(slot->cancel);
    const std::lock_guard lock(slot->mutex);
    slot->result = std::move(result);
    slot->done = true;
    slot->finished.notify_all();
  });
  // No thread, no attempt: it ends at once without an answer, like a server that cannot be reached.
  if (!started) return std::optional<std::string>();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(slot->mutex);
  while (!IsSet(stop)) {
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + kStopLook);
    if (slot->finished.wait_until(lock, until, [&] { return slot->done; })) return std::move(slot->result);
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  slot->cancel = true;
  return std::nullopt;
}

}  // namespace

TimedAnswer RunTimedAttempts(const WorkFunction& work, std::chrono::milliseconds limit,
                             const CancelFlag* stop) {
  for (int attempt = 1; attempt <= 2 && !IsSet(stop); ++attempt) {
    if (auto result = RunOneAttempt(work, limit, stop)) return {true, std::move(*result)};
    if (IsSet(stop)) break;
    OVL_LOG("attempt " + std::to_string(attempt) + " ran out of its " + std::to_string(limit.count()) +
            " ms and was abandoned");
  }
  return {};
}

}  // namespace ovl::net
