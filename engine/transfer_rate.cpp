#include "engine/transfer_rate.h"

namespace ovl {

void TransferRate::Restart() {
  samples_.clear();
  firstAt_.reset();
  counted_ = 0;
  fileBase_.reset();
}

void TransferRate::StartFile() {
  fileBase_.reset();
}

void TransferRate::Received(std::uint64_t fileBytes, std::uint64_t heldAtStart, Clock::time_point now) {
  if (!fileBase_) fileBase_ = heldAtStart;
  // Fewer bytes than before: the file started again, its bytes count from where it now stands.
  if (fileBytes < *fileBase_) fileBase_ = fileBytes;
  counted_ += fileBytes - *fileBase_;
  fileBase_ = fileBytes;
  if (!firstAt_) firstAt_ = now;
  samples_.push_back({now, counted_});
  // The oldest sample kept is the last one at least a window old, so that the window is always covered.
  while (samples_.size() > 2 && samples_[1].at <= now - kWindow) samples_.pop_front();
}

std::optional<std::uint64_t> TransferRate::BytesPerSecond() const {
  if (!firstAt_ || samples_.size() < 2) return std::nullopt;
  const Sample& newest = samples_.back();
  if (newest.at - *firstAt_ < kMeaningfulAfter || counted_ < kMeaningfulBytes) return std::nullopt;
  const Sample& oldest = samples_.front();
  const double seconds = std::chrono::duration<double>(newest.at - oldest.at).count();
  if (seconds <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(static_cast<double>(newest.counted - oldest.counted) / seconds);
}

std::optional<std::int64_t> TransferRate::SecondsLeft(std::uint64_t remaining) const {
  const std::optional<std::uint64_t> speed = BytesPerSecond();
  if (!speed || *speed == 0) return std::nullopt;
  // Rounded up: "0 s" left while bytes are still to come would not be true.
  return static_cast<std::int64_t>((remaining + *speed - 1) / *speed);
}

}  // namespace ovl
