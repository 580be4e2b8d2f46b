#include "net/transfer_watch.h"

#include "net/http_client.h"
#include "net/http_exchange.h"

namespace ovl::net {
namespace {

constexpr std::chrono::milliseconds kMarkSpan{100};

}  // namespace

TransferWatch::TransferWatch(std::chrono::milliseconds stallLimit, std::chrono::seconds window,
                             Clock::time_point start)
    : stallLimit_(stallLimit), window_(window), start_(start), lastByte_(start) {
  marks_.emplace_back(start, 0);
}

void TransferWatch::Arrived(std::uint64_t bytes, Clock::time_point now) {
  if (bytes == 0) return;
  lastByte_ = now;
  total_ += bytes;
  // Arrivals close together share one mark, so that fast transfers of small pieces keep few of them; a
  // shared mark takes the moment of its last arrival (the average is judged in the transfer's favour).
  if (marks_.size() > 1 && now - bucketOpened_ < kMarkSpan) {
    marks_.back() = {now, total_};
  } else {
    marks_.emplace_back(now, total_);
    bucketOpened_ = now;
  }
}

std::string TransferWatch::Verdict(Clock::time_point now) {
  if (window_.count() > 0 && now - start_ >= window_) {
    // The count at the window's start is that of the last mark at or before it; older marks are not needed.
    const Clock::time_point windowStart = now - window_;
    while (marks_.size() > 1 && marks_[1].first <= windowStart) marks_.pop_front();
    const std::uint64_t inWindow = total_ - marks_.front().second;
    if (inWindow < static_cast<std::uint64_t>(kLowSpeedFloor) * static_cast<std::uint64_t>(window_.count())) {
      return "too slow: less than " + std::to_string(kLowSpeedFloor) + " bytes a second over the last " +
             std::to_string(window_.count()) + " s";
    }
  }
  if (stallLimit_.count() > 0 && now - lastByte_ > stallLimit_) return NoByteReason(stallLimit_);
  return {};
}

}  // namespace ovl::net
