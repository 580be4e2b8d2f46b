// The time limits of one exchange judged from when its bytes arrive, for an HTTP client that cannot hold them
// itself: no byte for the stall limit, and an average below kLowSpeedFloor over the slow-transfer window.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace ovl::net {

class TransferWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // `stallLimit` 0: no limit of its own. Both limits count from `start`, the moment the request goes out, so
  // that a wait for the headers is judged as a wait for a byte.
  TransferWatch(std::chrono::milliseconds stallLimit, std::chrono::seconds window, Clock::time_point start);

  // The headers of the answer arrived at `now`: a sign of life, though no byte of the body.
  void HeardBack(Clock::time_point now) { lastByte_ = now; }
  // `bytes` more of the body arrived at `now`.
  void Arrived(std::uint64_t bytes, Clock::time_point now);

  // Why the exchange must stop at `now`; empty while it may go on.
  std::string Verdict(Clock::time_point now);

 private:
  std::chrono::milliseconds stallLimit_;
  std::chrono::seconds window_;
  Clock::time_point start_;
  Clock::time_point lastByte_;
  std::uint64_t total_ = 0;
  // (moment, bytes received before it), oldest first; only what the window still needs is kept.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> marks_;
  Clock::time_point bucketOpened_;
};

}  // namespace ovl::net
