/*
 * Writes a logging shell script into a test's folder and later reads back what its starts logged.
 * StandInCalls counts the ended lines of the log and sleeps on inotify between counts, so a line
 * still being written isn't taken for a call.
 */
#include "tests/support/main_program_stand_in.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "base/paths.h"

namespace ovl::test {

void WriteMainProgramStandIn(const TempDir& software, const std::string& onStop) {
  std::string script = "#!/bin/sh\necho \"[$*]\" >> \"$(dirname \"$0\")/calls.log\"\n";
  if (!onStop.empty()) script += "if [ \"$1\" = -stop ]; then " + onStop + "; fi\n";
  const std::string path = software.Write(kMainProgram, script);
  chmod(path.c_str(), 0755);
}

std::vector<std::string> StandInCalls(const TempDir& software, std::size_t expected) {
  // The watch is set before the first count: a line logged between that count and the poll is then
  // already queued as an event and wakes it.
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch >= 0) inotify_add_watch(watch, software.Path().c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (EndedLines(software.Read("calls.log")).size() < expected && watch >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd written{watch, POLLIN, 0};
    if (left.count() <= 0 || poll(&written, 1, static_cast<int>(left.count())) <= 0) break;
    char events[4096];
    // What the events say doesn't matter; reading them empties the queue, so that the next poll
    // sleeps until a new write.
    if (read(watch, events, sizeof events) < 0) break;
  }
  if (watch >= 0) close(watch);
  return EndedLines(software.Read("calls.log"));
}

std::vector<std::string> EndedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  return lines;
}

}  // namespace ovl::test
