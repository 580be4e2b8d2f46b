/*
 * Replays scripted byte arrivals against a transfer watch and compares its verdict at chosen
 * instants with the expected one. Each case builds its own watch, feeds it the arrivals due up to
 * a check, then asks for the verdict; an empty verdict lets the exchange go on. Time is passed in
 * as offsets from one start, so seconds of traffic are judged without sleeping.
 */
#include "net/transfer_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovl::net {
namespace {

using namespace std::chrono_literals;
using Clock = TransferWatch::Clock;

struct Arrival {
  std::chrono::milliseconds at;
  std::uint64_t bytes;
};
struct Check {
  std::chrono::milliseconds at;
  std::string verdictPart;  // empty: the exchange may go on
};
struct WatchCase {
  std::string label;
  std::chrono::milliseconds stallLimit;
  std::chrono::seconds window;
  std::vector<Arrival> arrivals;
  std::vector<Check> checks;
  std::chrono::milliseconds headersAt{-1};  // when the headers came; -1: not told
};

// Regular arrivals of `bytes` every `every`, from `every` on, up to `until`.
std::vector<Arrival> Steady(std::uint64_t bytes, std::chrono::milliseconds every,
                            std::chrono::milliseconds until) {
  std::vector<Arrival> arrivals;
  // `every` must be above zero, or the loop would not end. Steady(1, 100ms, 5s) gives 50 arrivals,
  // the last one at 5 s itself.
  for (auto at = every; at <= until; at += every) arrivals.push_back({at, bytes});
  return arrivals;
}

TEST(TransferWatch, JudgesSilenceAndTheAverageFromTheRequestOn) {
  const std::vector<WatchCase> cases = {
      {"no answer at all", 300ms, 1s, {}, {{299ms, ""}, {301ms, "no byte for 300 ms"}}},
      {"no stall limit of its own: only the floor", 0ms, 2s, {}, {{1999ms, ""}, {2000ms, "too slow"}}},
      {"a byte now and then is never a silence, but too slow",
       300ms,
       2s,
       Steady(1, 100ms, 5s),
       {{1900ms, ""}, {2000ms, "too slow"}}},
      {"just above the floor goes on",
       300ms,
       2s,
       Steady(11, 100ms, 10s),
       {{2000ms, ""}, {5050ms, ""}, {9950ms, ""}}},
      {"just below the floor stops", 300ms, 2s, Steady(9, 100ms, 10s), {{2000ms, "too slow"}}},
      {"a burst then nothing: the window slides past it",
       0ms,
       2s,
       {{100ms, 1'000'000}},
       {{2050ms, ""}, {2150ms, "too slow"}}},
      {"a silence after good bytes",
       300ms,
       30s,
       {{10ms, 5000}, {200ms, 5000}},
       {{499ms, ""}, {501ms, "no byte for 300 ms"}}},
      {"headers in time, then a silent body",
       300ms,
       30s,
       {},
       {{500ms, ""}, {551ms, "no byte for 300 ms"}},
       250ms},
      {"many small pieces close together count whole",
       0ms,
       1s,
       Steady(1, 1ms, 3s),
       {{1000ms, ""}, {2000ms, ""}, {2999ms, ""}}},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Clock::time_point start = Clock::now();
    TransferWatch watch(c.stallLimit, c.window, start);
    // Told before any arrival is fed. With headers at 250 ms and a limit of 300 ms, the silence
    // counts from 250: 500 ms still passes, 551 ms does not.
    if (c.headersAt.count() >= 0) watch.HeardBack(start + c.headersAt);
    std::size_t next = 0;
    for (const Check& check : c.checks) {
      // `next` carries over from check to check, so each arrival is fed once and both lists must
      // be in time order. An arrival at the very instant of a check counts: at 2000 ms, 11 bytes
      // every 100 ms make 220 bytes.
      for (; next < c.arrivals.size() && c.arrivals[next].at <= check.at; ++next) {
        watch.Arrived(c.arrivals[next].bytes, start + c.arrivals[next].at);
      }
      const std::string verdict = watch.Verdict(start + check.at);
      if (check.verdictPart.empty()) {
        EXPECT_EQ(verdict, "") << "at " << check.at.count() << " ms";
      } else {
        EXPECT_NE(verdict.find(check.verdictPart), std::string::npos)
            << "at " << check.at.count() << " ms: " << verdict;
      }
    }
  }
}

}  // namespace
}  // namespace ovl::net
