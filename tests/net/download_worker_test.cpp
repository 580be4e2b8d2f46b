/*
 * Checks the time limit worked out for a transfer, then drives a worker against a local test
 * server that serves files from a temporary folder. A test hands over a transfer together with a
 * report function; that function runs on the worker's thread and passes the result back through a
 * promise. The test thread waits on the matching future with a time limit, so a report that never
 * comes shows up as a failed assertion. What was received is then checked against the written
 * file, the thread ids or the server's record of requests.
 */
#include "net/download_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl::net {
namespace {

using namespace std::chrono_literals;

struct Report {
  std::thread::id thread;
  TransferResult result;
};

// The 2.6 MB program at 110 bytes a second would take 6.8 hours: its deadline is 22 minutes.
TEST(TransferDeadline, AMinutePlusTheExpectedBytesAtTheFloorRate) {
  // Part of a 2048-byte block counts as a full second: 2049 bytes give 60 + 2 s, and 2,600,000 /
  // 2048 = 1269.5 gives 60 + 1270 s. The last row divides without rounding up, which agrees with
  // this only while the limit is a multiple of 2048.
  const struct {
    std::optional<std::uint64_t> bytes;
    std::chrono::seconds deadline;
  } cases[] = {
      {0, 60s},
      {1, 61s},
      {2048, 61s},
      {2049, 62s},
      {2'600'000, 60s + 1270s},
      {std::nullopt, 60s + std::chrono::seconds(kMaxUnlistedFileBytes / 2048)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TransferDeadline(c.bytes), c.deadline) << c.bytes.value_or(0);
  }
  // Rounding up by adding 2047 before the division would wrap here to 2046, and 2046 / 2048 = 0
  // would leave the largest size with the shortest deadline.
  EXPECT_GT(TransferDeadline(UINT64_MAX), TransferDeadline(kMaxUnlistedFileBytes)) << "no overflow";
}

TEST(DownloadWorker, ReportsOnceFromItsOwnThread) {
  test::TempDir root;
  root.Write("soft/a.bin", "0123456789abc");
  test::TestHttpServer server(root.Path());
  test::TempDir work;

  std::promise<Report> reported;
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The worker lets go of its report function once it is done with the transfer: no call can come after.
  struct Released {
    std::promise<void> gone;
    ~Released() { gone.set_value(); }
  };
  auto released = std::make_shared<Released>();
  std::future<void> workerDone = released->gone.get_future();
  DownloadWorker worker;
  worker.Start({.url = server.BaseUrl() + "/soft/a.bin",
                .agent = "OVLUpdate/2.1 (Linux 6.1)",
                .destination = work.Path() + "temp.tmp",
                .listedSize = 13,
                .stallLimit = 2s},
               [&reported, calls, released](const TransferResult& result) {
                 // Only the first call may fulfil the promise, as a second set_value would throw;
                 // further calls are just counted, for the check at the end.
                 if ((*calls)++ == 0) reported.set_value({std::this_thread::get_id(), result});
               });
  // The report function must hold the last reference: while the test kept its own, the destructor
  // could not run and the wait on workerDone would time out.
  released.reset();
  auto report = reported.get_future();
  ASSERT_EQ(report.wait_for(10s), std::future_status::ready);
  const Report got = report.get();
  EXPECT_NE(got.thread, std::this_thread::get_id());
  EXPECT_TRUE(got.result.complete) << got.result.reason;
  EXPECT_EQ(got.result.bytes, 13u);
  EXPECT_EQ(got.result.crc32, 0xce68ad26u) << "the CRC-32 of what was received";
  EXPECT_EQ(work.Read("temp.tmp"), "0123456789abc");
  // The count is read only after this wait, since a 1 seen earlier would not rule out a second
  // call still to come.
  ASSERT_EQ(workerDone.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(calls->load(), 1);
}

// A run's transfers all go through the one thread of its worker, in the order they were given.
TEST(DownloadWorker, RunsEveryTransferOnTheSameThreadInOrder) {
  test::TempDir root;
  for (const char* name : {"a", "b", "c"}) root.Write(std::string("soft/") + name, name);
  test::TestHttpServer server(root.Path());
  test::TempDir work;
  DownloadWorker worker;
  std::vector<std::promise<Report>> reported(3);
  const char* names[] = {"a", "b", "c"};
  // All three are handed over before any result is awaited, so later ones can queue behind earlier
  // ones.
  for (int i = 0; i < 3; ++i) {
    worker.Start({.url = server.BaseUrl() + "/soft/" + names[i],
                  .agent = "OVLUpdate/2.1 (Linux 6.1)",
                  .destination = work.Path() + names[i] + ".tmp"},
                 [&reported, i](const TransferResult& result) {
                   // The index is captured by value because the loop variable moves on before the
                   // report arrives.
                   reported[static_cast<std::size_t>(i)].set_value({std::this_thread::get_id(), result});
                 });
  }
  std::vector<Report> reports;
  for (auto& promise : reported) {
    auto report = promise.get_future();
    ASSERT_EQ(report.wait_for(10s), std::future_status::ready);
    reports.push_back(report.get());
  }
  for (const Report& report : reports) {
    EXPECT_TRUE(report.result.complete) << report.result.reason;
    EXPECT_EQ(report.thread, reports[0].thread);
  }
  EXPECT_NE(reports[0].thread, std::this_thread::get_id());
  std::vector<std::string> order;
  for (const auto& request : server.Requests()) order.push_back(request.path);
  EXPECT_EQ(order, (std::vector<std::string>{"/soft/a", "/soft/b", "/soft/c"}));
}

// A transfer given a pause is not asked before the pause is over, and a cancel cuts the pause short: the
// transfer then reports its cancellation at once instead of asking the server.
TEST(DownloadWorker, WaitsItsPauseUnlessCancelled) {
  test::TempDir root;
  root.Write("soft/a", "a");
  test::TestHttpServer server(root.Path());
  test::TempDir work;
  DownloadWorker worker;
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "waited");
    // Both rounds ask for the same path, so the first round's request would spoil the count of
    // zero expected in the second.
    server.ClearRequests();
    auto cancel = std::make_shared<CancelFlag>(false);
    std::promise<TransferResult> reported;
    // Ten minutes is far beyond the 60 s the test waits, so a report in time proves that the
    // cancel ended the pause.
    const auto pause = cancelled ? std::chrono::milliseconds(600000) : std::chrono::milliseconds(300);
    // Taken before Start, so the measured time includes the whole pause.
    const auto start = std::chrono::steady_clock::now();
    worker.Start({.url = server.BaseUrl() + "/soft/a",
                  .agent = "OVLUpdate/2.1 (Linux 6.1)",
                  .destination = work.Path() + "a.tmp",
                  .cancel = cancel},
                 pause, [&reported](const TransferResult& result) { reported.set_value(result); });
    if (cancelled) *cancel = true;
    auto report = reported.get_future();
    ASSERT_EQ(report.wait_for(60s), std::future_status::ready);
    const TransferResult result = report.get();
    EXPECT_EQ(result.complete, !cancelled) << result.reason;
    if (!cancelled) {
      EXPECT_GE(std::chrono::steady_clock::now() - start, pause);
    }
    EXPECT_EQ(server.CountRequests("/soft/a"), cancelled ? 0 : 1);
  }
}

}  // namespace
}  // namespace ovl::net
