#include "net/download_worker.h"

#include <system_error>
#include <thread>

#include "base/log.h"

namespace ovl::net {

void StartDownloadWorker(FileTransfer transfer, std::function<void(const TransferResult&)> report) {
  try {
    std::thread([transfer = std::move(transfer), report]() { report(TransferFile(transfer)); }).detach();
  } catch (const std::system_error& error) {
    // Without a thread the transfer fails at once; the run still learns it, on this thread.
    OVL_LOG(std::string("cannot start the download thread: ") + error.what());
    TransferResult failed;
    failed.reason = "no thread";
    report(failed);
  }
}

}  // namespace ovl::net
