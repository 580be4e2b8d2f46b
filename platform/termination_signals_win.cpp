#include <windows.h>

#include <csignal>
#include <mutex>

#include "base/log.h"
#include "platform/termination_signals.h"

namespace ovl::platform {
namespace {

std::function<void(int)>* handler = nullptr;
std::once_flag once;

// The system calls this on a thread of its own: ordinary code, as the contract asks.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // One call only, whichever event comes first; later ones wait here until the first has ended the process.
  static std::mutex called;
  called.lock();
  const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  OVL_LOG("console event " + std::to_string(event) + " received: cancelling");
  (*handler)(signal);
  return TRUE;
}

}  // namespace

// Ctrl-C and Ctrl-Break in the console, and the console window closed, are Windows' ways to ask a console
// program to end; they arrive as SIGINT (Ctrl-C) or SIGTERM (the others).
void HandleTerminationSignals(std::function<void(int signal)> onSignal) {
  std::call_once(once, [&] {
    handler = new std::function<void(int)>(std::move(onSignal));
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  });
}

}  // namespace ovl::platform
