// Ctrl-C and SIGTERM handled as a request to cancel, on a thread of their own instead of in a handler.
#pragma once

#include <functional>

namespace ovl::platform {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts from now on (call it
// before any thread starts), and starts a thread that waits for them and calls `onSignal` once with the
// signal's number. `onSignal` runs as ordinary code, not in a signal handler, and should end the process.
// Programs started later get the default signal state back (StartProgram resets it).
void HandleTerminationSignals(std::function<void(int signal)> onSignal);

}  // namespace ovl::platform
