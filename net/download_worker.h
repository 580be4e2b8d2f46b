// One file transfer on a thread of its own, reporting its outcome to the run synchronously.
#pragma once

#include <functional>

#include "net/http_client.h"

namespace ovl::net {

// Starts the transfer on a new thread and returns at once. When the transfer ends, `report` is called on that
// thread with the outcome; it returns once the outcome has been handled (or will never be), and the thread
// then ends without touching anything else. (Should no thread be available, `report` gets the failure at
// once, on the caller's thread.)
void StartDownloadWorker(FileTransfer transfer, std::function<void(const TransferResult&)> report);

}  // namespace ovl::net
