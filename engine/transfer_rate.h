// The speed of the downloads and the time they still need, once enough has come to say it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

namespace ovl {

class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  // Less than this, in time or in bytes, and a speed says more about the start of a connection than about
  // the time left.
  static constexpr std::chrono::seconds kMeaningfulAfter{2};
  static constexpr std::uint64_t kMeaningfulBytes = 1'000'000;

  // A new run: nothing counted yet.
  void Restart();
  // A file starts (or starts again after a failed attempt).
  void StartFile();
  // `fileBytes` of the file under way are on disk at `now`, `heldAtStart` of them before its transfer began
  // (a partial download continued): those did not come through the network now and do not count.
  void Received(std::uint64_t fileBytes, std::uint64_t heldAtStart, Clock::time_point now);

  // Bytes a second, over the last few seconds; empty until meaningful.
  std::optional<std::uint64_t> BytesPerSecond() const;
  // Whole seconds to fetch `remaining` bytes at that speed; empty until meaningful.
  std::optional<std::int64_t> SecondsLeft(std::uint64_t remaining) const;

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t counted;
  };
  // The speed follows the last seconds, so that a connection that slows down shows it soon.
  static constexpr std::chrono::seconds kWindow{8};

  std::deque<Sample> samples_;
  std::optional<Clock::time_point> firstAt_;
  std::uint64_t counted_ = 0;              // bytes received through the network since the restart
  std::optional<std::uint64_t> fileBase_;  // bytes of the file under way counted or held before
};

}  // namespace ovl
