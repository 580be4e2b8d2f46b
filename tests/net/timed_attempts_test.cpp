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
    std::promise<void> firstThreadEnded;
    std::atomic<int> attempts{0};
  };
  // Each attempt's thread holds a copy of the work; the copy that ran the first attempt says so when its
  // thread destroys it, the last thing that thread does after handing its result over.
  struct Holder {
    explicit Holder(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
    Holder(const Holder& other) : shared(other.shared) {}
    Holder& operator=(const Holder&) = delete;
    ~Holder() {
      if (ranFirst) shared->firstThreadEnded.set_value();
    }
    std::shared_ptr<Shared> shared;
    bool ranFirst = false;
  };
  auto shared = std::make_shared<Shared>();
  const auto result = RunTimedAttempts(
      [holder = Holder(shared)](const CancelFlag& cancel) mutable {
        Shared& s = *holder.shared;
        if (s.attempts++ == 0) {
          holder.ranFirst = true;
          s.secondStarted.get_future().wait();
          s.firstFinished.set_value(cancel.load());
          return std::optional<std::string>("late first");
        }
        s.secondStarted.set_value();
        const bool firstSawCancel = s.firstFinished.get_future().get();
        s.firstThreadEnded.get_future().wait();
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
  struct Shared {
    std::promise<void> started;
    std::promise<void> sawCancel;
    std::atomic<int> attempts{0};
  };
  auto shared = std::make_shared<Shared>();
  std::future<void> started = shared->started.get_future();
  std::future<void> sawCancel = shared->sawCancel.get_future();
  CancelFlag stop{false};
  std::thread stopper([&] {
    started.wait();
    stop = true;
  });
  const auto result = RunTimedAttempts(
      [shared](const CancelFlag& cancel) {
        if (shared->attempts++ > 0) return std::optional<std::string>("another attempt");
        shared->started.set_value();
        while (!cancel) std::this_thread::sleep_for(1ms);
        shared->sawCancel.set_value();
        return std::optional<std::string>("stopped");
      },
      5s, &stop);
  stopper.join();
  EXPECT_FALSE(result.inTime);
  EXPECT_EQ(shared->attempts.load(), 1);
  EXPECT_EQ(sawCancel.wait_for(10s), std::future_status::ready) << "the abandoned attempt is told to give up";
}

}  // namespace
}  // namespace ovl::net
