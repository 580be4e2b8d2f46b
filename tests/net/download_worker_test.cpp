#include "net/download_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl::net {
namespace {

using namespace std::chrono_literals;

TEST(StartDownloadWorker, ReportsOnceFromItsOwnThread) {
  test::TempDir root;
  root.Write("soft/a.bin", "0123456789abc");
  test::TestHttpServer server(root.Path());
  test::TempDir work;

  struct Report {
    std::thread::id thread;
    TransferResult result;
  };
  std::promise<Report> reported;
  auto calls = std::make_shared<std::atomic<int>>(0);
  // The worker lets go of its report function once it is done with the transfer: no call can come after.
  struct Released {
    std::promise<void> gone;
    ~Released() { gone.set_value(); }
  };
  auto released = std::make_shared<Released>();
  std::future<void> workerDone = released->gone.get_future();
  StartDownloadWorker({.url = server.BaseUrl() + "/soft/a.bin",
                       .agent = "OVLUpdate/2.1 (Linux 6.1)",
                       .destination = work.Path() + "temp.tmp",
                       .listedSize = 13,
                       .stallLimit = 2s},
                      [&reported, calls, released](const TransferResult& result) {
                        if ((*calls)++ == 0) reported.set_value({std::this_thread::get_id(), result});
                      });
  released.reset();
  auto report = reported.get_future();
  ASSERT_EQ(report.wait_for(10s), std::future_status::ready);
  const Report got = report.get();
  EXPECT_NE(got.thread, std::this_thread::get_id());
  EXPECT_TRUE(got.result.complete) << got.result.reason;
  EXPECT_EQ(got.result.bytes, 13u);
  EXPECT_EQ(work.Read("temp.tmp"), "0123456789abc");
  ASSERT_EQ(workerDone.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(calls->load(), 1);
}

}  // namespace
}  // namespace ovl::net
