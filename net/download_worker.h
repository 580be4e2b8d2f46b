// The one thread that runs a run's file transfers, one after the other, reporting each outcome synchronously.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "net/http_client.h"

namespace ovl::net {

// A transfer's total time, from what it is expected to bring: a minute, plus its bytes at a floor rate far
// below any honest link (a modem brings three times as much). A server that keeps a transfer just above the
// stall rules (a byte now and then) is given up at that deadline instead of after hours.
inline constexpr std::chrono::seconds kTransferDeadlineBase{60};
inline constexpr std::uint64_t kTransferFloorRate = 2048;  // bytes a second
// For `expectedBytes` (the signed or listed size; kMaxUnlistedFileBytes when none is known).
std::chrono::milliseconds TransferDeadline(std::optional<std::uint64_t> expectedBytes);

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
  // failure at once, on the caller's thread. A transfer without a deadline of its own gets the
  // TransferDeadline of its listed size.
  void Start(FileTransfer transfer, Report report) { Start(std::move(transfer), {}, std::move(report)); }
  // The same after a pause on the worker's thread, which a set cancel flag of the transfer cuts short.
  void Start(FileTransfer transfer, std::chrono::milliseconds pause, Report report);

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace ovl::net
