#include "platform/termination_signals.h"

#include <pthread.h>

#include <csignal>
#include <thread>

#include "base/log.h"
#include "base/threads.h"

namespace ovl::platform {

void HandleTerminationSignals(std::function<void(int signal)> onSignal) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Without its thread a signal stays blocked and pending: the process then ends only by SIGKILL.
  StartDetachedThread("the termination signals", [signals, onSignal = std::move(onSignal)] {
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    OVL_LOG("signal " + std::to_string(received) + " received: cancelling");
    onSignal(received);
  });
}

}  // namespace ovl::platform
