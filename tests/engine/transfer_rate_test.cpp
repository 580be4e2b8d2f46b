#include "engine/transfer_rate.h"

#include <gtest/gtest.h>

namespace ovl {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const TransferRate::Clock::time_point kStart{};

// One file received at a steady 1 MB a second, a sample every half second, for `forSeconds`.
void ReceiveSteadily(TransferRate& rate, double forSeconds) {
  rate.StartFile();
  for (int half = 0; half <= static_cast<int>(forSeconds * 2); ++half) {
    rate.Received(static_cast<std::uint64_t>(half) * 500'000, 0, kStart + milliseconds(500 * half));
  }
}

TEST(TransferRateTest, SaysNothingBeforeTwoSecondsAndOneMegabyte) {
  struct Case {
    const char* what;
    double seconds;
    std::uint64_t bytesPerHalfSecond;
    bool known;
  };
  for (const Case& c :
       {Case{"1.5 s at 1 MB/s", 1.5, 500'000, false}, Case{"10 s but 0.5 MB in all", 10, 25'000, false},
        Case{"3 s at 1 MB/s", 3, 500'000, true}}) {
    TransferRate rate;
    rate.StartFile();
    for (int half = 0; half <= static_cast<int>(c.seconds * 2); ++half) {
      rate.Received(half * c.bytesPerHalfSecond, 0, kStart + milliseconds(500 * half));
    }
    EXPECT_EQ(rate.BytesPerSecond().has_value(), c.known) << c.what;
    EXPECT_EQ(rate.SecondsLeft(1).has_value(), c.known) << c.what;
  }
}

TEST(TransferRateTest, GivesTheSpeedAndTheTimeLeftRoundedUp) {
  TransferRate rate;
  ReceiveSteadily(rate, 4);
  EXPECT_EQ(rate.BytesPerSecond(), 1'000'000u);
  EXPECT_EQ(rate.SecondsLeft(30'000'000), 30);
  EXPECT_EQ(rate.SecondsLeft(30'000'001), 31);
}

// The bytes a continued download already held, and a file started again, are not received at the speed
// they would claim.
TEST(TransferRateTest, CountsOnlyWhatCameThroughTheNetwork) {
  TransferRate rate;
  rate.StartFile();
  // Resumed at 50 MB: 2 MB come in 4 s.
  for (int second = 0; second <= 4; ++second) {
    rate.Received(50'000'000 + second * 500'000, 50'000'000, kStart + seconds(second));
  }
  EXPECT_EQ(rate.BytesPerSecond(), 500'000u);
  // The file starts again from nothing: 0.5 MB more in 2 s, 2.5 MB in 6 s in all.
  rate.StartFile();
  rate.Received(0, 0, kStart + seconds(5));
  rate.Received(500'000, 0, kStart + seconds(6));
  EXPECT_EQ(rate.BytesPerSecond(), 2'500'000u / 6);
}

TEST(TransferRateTest, FollowsASlowerConnectionAndForgetsAnEarlierRun) {
  TransferRate rate;
  ReceiveSteadily(rate, 10);
  // 20 more seconds at a tenth of the speed: the last seconds decide.
  for (int second = 1; second <= 20; ++second) {
    rate.Received(10'000'000 + second * 100'000, 0, kStart + seconds(10 + second));
  }
  EXPECT_EQ(rate.BytesPerSecond(), 100'000u);
  rate.Restart();
  EXPECT_FALSE(rate.BytesPerSecond().has_value());
}

}  // namespace
}  // namespace ovl
