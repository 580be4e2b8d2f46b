#include "tests/support/killed_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/run_program.h"

namespace ovl::test {

KilledRun RunKilledAfter(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::microseconds delay) {
  const pid_t pid = SpawnQuietly(program, args);
  KilledRun run;
  if (pid < 0) return run;

  // Polled rather than slept through, so that a program that ends early is seen as having ended by itself.
  const auto deadline = std::chrono::steady_clock::now() + delay;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

}  // namespace ovl::test
