#include "net/timed_attempts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace ovl::net {
namespace {

TEST(RunTimedAttempts, AnAttemptThatEndsInTimeGivesItsResultAtOnce) {
  int calls = 0;
  const auto result = RunTimedAttempts(
      [&calls](const CancelFlag&) {
        ++calls;
        return std::optional<std::string>("answer");
      },
      5s);
  EXPECT_TRUE(result.inTime);
  EXPECT_EQ(result.text, "answer");
  EXPECT_EQ(calls, 1);
}

// The first attempt runs out of time and finishes only while the second one is being waited for. Its late
// result must not be taken for the second attempt's, and it must have been told that it was abandoned.
TEST(RunTimedAttempts, AnAbandonedAttemptThatFinishesLateNeverPublishes) {
  struct Shared {
    std::promise<void> secondStarted;
    std::promise<bool> firstFinished;  // carries the first attempt's cancel flag as it saw it
    std::atomic<int> attempts{0};
  };
  auto shared = std::make_shared<Shared>();
  const auto result = RunTimedAttempts(
      [shared](const CancelFlag& cancel) {
        if (shared->attempts++ == 0) {
          shared->secondStarted.get_future().wait();
          shared->firstFinished.set_value(cancel.load());
          return std::optional<std::string>("late first");
        }
        shared->secondStarted.set_value();
        const bool firstSawCancel = shared->firstFinished.get_future().get();
        std::this_thread::sleep_for(50ms);  // lets the first attempt's thread run to its very end
        return std::optional<std::string>(firstSawCancel ? "second" : "first was not cancelled");
      },
      300ms);
  EXPECT_TRUE(result.inTime);
  EXPECT_EQ(result.text, "second");
}

TEST(RunTimedAttempts, AnAttemptWithoutAnswerEndsInTimeWithNothing) {
  int calls = 0;
  const auto result = RunTimedAttempts(
      [&calls](const CancelFlag&) {
        ++calls;
        return std::optional<std::string>();
      },
      5s);
  EXPECT_TRUE(result.inTime);
  EXPECT_FALSE(result.text.has_value());
  EXPECT_EQ(calls, 1) << "an answer that did not come is not retried as a time-out is";
}

TEST(RunTimedAttempts, NothingWhenBothAttemptsRunOutOfTime) {
  auto release = std::make_shared<std::promise<void>>();
  auto released = std::make_shared<std::shared_future<void>>(release->get_future().share());
  auto attempts = std::make_shared<std::atomic<int>>(0);
  const auto result = RunTimedAttempts(
      [released, attempts](const CancelFlag&) {
        ++*attempts;
        released->wait();
        return std::optional<std::string>("too late");
      },
      100ms);
  EXPECT_FALSE(result.inTime);
  EXPECT_EQ(attempts->load(), 2);
  release->set_value();
}

// The caller's stop ends the attempt under way (its own flag is set, so the work can give up) and no second
// attempt is made, long before the limit.
TEST(RunTimedAttempts, TheCallersStopEndsTheAttemptAndMakesNoOther) {
  auto attempts = std::make_shared<std::atomic<int>>(0);
  auto sawCancel = std::make_shared<std::atomic<bool>>(false);
  CancelFlag stop{false};
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(50ms);
    stop = true;
  });
  const auto result = RunTimedAttempts(
      [attempts, sawCancel](const CancelFlag& cancel) {
        ++*attempts;
        while (!cancel) std::this_thread::sleep_for(1ms);
        *sawCancel = true;
        return std::optional<std::string>("stopped");
      },
      5s, &stop);
  stopper.join();
  EXPECT_FALSE(result.inTime);
  EXPECT_EQ(attempts->load(), 1);
  for (int i = 0; i < 1000 && !*sawCancel; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(sawCancel->load()) << "the abandoned attempt is told to give up";
}

}  // namespace
}  // namespace ovl::net
