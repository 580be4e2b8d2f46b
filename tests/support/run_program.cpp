/*
 * Starts child processes with posix_spawn and waits for them, in two ways. The spawn functions tie
 * the child's streams to files or /dev/null and hand back a process id, which the caller has to
 * wait for. RunProgram instead keeps the child to itself: it connects three pipes, writes the
 * input, collects both outputs until they end or the time is up, then reaps the child and turns
 * its wait status into an exit status.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace ovl::test {
namespace {

// The argument vector of a spawn: the program, its arguments, a null pointer. Points into the strings.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
  // posix_spawn takes pointers to non-const char, hence the casts. The strings must outlive the
  // vector's use.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts `program` (looked up in PATH when it has no '/'), its input on /dev/null, its output written to
// the file `output` (made anew), its error output dropped or, with `keepErrors`, the caller's own.
pid_t SpawnWithStreams(const std::string& program, const std::vector<std::string>& args,
                       const std::string& output, bool keepErrors) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!keepErrors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = ArgumentVector(program, args);
  pid_t pid = -1;
  // posix_spawnp returns the error number itself instead of setting errno, so 0 is the only
  // success.
  const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

pid_t SpawnQuietly(const std::string& program, const std::vector<std::string>& args) {
  return SpawnWithStreams(program, args, "/dev/null", false);
}

pid_t SpawnWithOutputTo(const std::string& program, const std::vector<std::string>& args,
                        const std::string& output) {
  return SpawnWithStreams(program, args, output, true);
}

int WaitForEnd(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG, waitpid returns 0 as long as the child runs; it is asked again every 10 ms until
  // the limit.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so that no zombie stays and the status tells of the SIGKILL.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, int timeoutSeconds) {
  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipes' original descriptors out of the child; the copies that dup2
  // makes on 0, 1 and 2 don't carry the flag and stay open there.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
    return {};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv = ArgumentVector(program, args);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here too: while this process held a write end, the reads below
  // would never see the end of the output.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramResult result;
  if (spawned != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = std::strerror(spawned);
    return result;
  }

  // Writing to a child that has already closed its input would otherwise end the whole test
  // program by SIGPIPE; now write fails with an error instead. The setting stays for the process.
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty() && write(inPipe[1], input.data(), input.size()) < 0) result.err = "input not written\n";
  close(inPipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // Short waits of 100 ms, so that the deadline is checked again even when the child writes
    // nothing.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up alone also leads to a read: it fetches what is left in the pipe, then returns 0
      // for its end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  // A stream still open here means that the time ran out before the child closed its output.
  if (open > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal, the SIGKILL above included, gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string BuiltProgram(const std::string& name) {
  return std::string(OVL_BINARY_DIR) + "/" + name;
}

}  // namespace ovl::test
