#include "net/download_worker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "base/threads.h"

namespace ovl::net {

std::chrono::milliseconds TransferDeadline(std::optional<std::uint64_t> expectedBytes) {
  const std::uint64_t bytes = expectedBytes.value_or(kMaxUnlistedFileBytes);
  // Rounded up to the second; no size (up to 2^64 bytes) overflows the milliseconds' 63 bits.
  const std::uint64_t seconds = bytes / kTransferFloorRate + (bytes % kTransferFloorRate != 0 ? 1 : 0);
  return kTransferDeadlineBase + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

// Shared by the owner and the thread: the thread holds it for as long as it runs, so an owner that is gone
// never leaves it waiting on something freed.
struct DownloadWorker::Queue {
  struct Job {
    FileTransfer transfer;
    std::chrono::milliseconds pause;
    Report report;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool closing = false;

  // Waits out the job's pause, looking at its cancel flag and at the owner's leaving as it goes. False when
  // the transfer was cancelled meanwhile: it is not even begun.
  bool Pause(const Job& job) {
    constexpr std::chrono::milliseconds kLook{50};
    const auto until = std::chrono::steady_clock::now() + job.pause;
    std::unique_lock lock(mutex);
    while (std::chrono::steady_clock::now() < until && !closing &&
           !(job.transfer.cancel && job.transfer.cancel->load())) {
      changed.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + kLook));
    }
    return !(job.transfer.cancel && job.transfer.cancel->load());
  }

  void Run() {
    for (;;) {
      std::optional<Job> job;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return closing || !jobs.empty(); });
        if (jobs.empty()) return;
        job.emplace(std::move(jobs.front()));
        jobs.pop_front();
      }
      if (Pause(*job)) {
        job->report(TransferFile(job->transfer));
      } else {
        TransferResult cancelled;
        cancelled.reason = "cancelled";
        job->report(cancelled);
      }
    }
  }
};

DownloadWorker::~DownloadWorker() {
  if (!queue_) return;
  const std::lock_guard lock(queue_->mutex);
  queue_->closing = true;
  queue_->changed.notify_all();
}

void DownloadWorker::Start(FileTransfer transfer, std::chrono::milliseconds pause, Report report) {
  if (transfer.deadline.count() == 0) transfer.deadline = TransferDeadline(transfer.listedSize);
  if (!queue_) {
    auto queue = std::make_shared<Queue>();
    if (!StartDetachedThread("the downloads", [queue] { queue->Run(); })) {
      // Without a thread the transfer fails at once; the run still learns it, on this thread.
      TransferResult failed;
      failed.reason = "no thread";
      report(failed);
      return;
    }
    queue_ = std::move(queue);
  }
  const std::lock_guard lock(queue_->mutex);
  queue_->jobs.push_back({std::move(transfer), pause, std::move(report)});
  queue_->changed.notify_all();
}

}  // namespace ovl::net
