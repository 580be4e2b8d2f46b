// The one thread that runs a run's file transfers, one after the other, reporting each outcome synchronously.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "net/http_client.h"

namespace ovl::net {

class DownloadWorker {
 public:
  using Report = std::function<void(const TransferResult&)>;

  DownloadWorker() = default;
  // Lets the thread end once the transfer under way (if any) has reported; does not wait for it. A transfer
  // still running should be cancelled through its own flag.
  ~DownloadWorker();
  DownloadWorker(const DownloadWorker&) = delete;
  DownloadWorker& operator=(const DownloadWorker&) = delete;

  // Hands the transfer to the worker's thread (started at the first call, then kept) and returns at once.
  // When the transfer ends, `report` is called on that thread with the outcome; it returns once the outcome
  // has been handled (or will never be), and the worker then lets go of `report` and of the transfer before
  // it takes the next one. Transfers run in the order given. Should no thread be available, `report` gets the
  // failure at once, on the caller's thread.
  void Start(FileTransfer transfer, Report report) { Start(std::move(transfer), {}, std::move(report)); }
  // The same after a pause on the worker's thread, which a set cancel flag of the transfer cuts short.
  void Start(FileTransfer transfer, std::chrono::milliseconds pause, Report report);

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace ovl::net
