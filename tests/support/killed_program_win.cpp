/*
 * Starts a program through SpawnQuietly, waits on its process handle for the delay and terminates
 * it when that wait runs out, so the result tells an early end from a kill.
 */
#include <windows.h>

#include "tests/support/killed_program.h"
#include "tests/support/run_program.h"

namespace ovl::test {

// TerminateProcess ends the program as a power cut would: no handler runs, nothing is flushed.
KilledRun RunKilledAfter(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::microseconds delay) {
  KilledRun run;
  const pid_t pid = SpawnQuietly(program, args);
  if (pid < 0) return run;
  const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                     FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return run;
  // Truncated to whole milliseconds: 1500 microseconds wait 1 ms.
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
  DWORD status = 0;
  if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
    if (GetExitCodeProcess(process, &status)) run.status = static_cast<int>(status);
  } else {
    run.killed = TerminateProcess(process, 137) != 0;
    // TerminateProcess only begins the ending; after this wait the process is really gone when the
    // caller goes on.
    WaitForSingleObject(process, INFINITE);
  }
  CloseHandle(process);
  return run;
}

}  // namespace ovl::test
