// Runs a program of the build as a child process, feeding its standard input and collecting its output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace ovl::test {

struct ProgramResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `args` without the program itself; `input` is written to its standard input, which is then closed.
// The child is killed after `timeoutSeconds`.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = {}, int timeoutSeconds = 60);

// Starts `program` (looked up in PATH when it has no '/') with `args`, its standard input, output and error
// on /dev/null, and returns its process id, or -1 when it could not be started. The caller waits for it.
pid_t SpawnQuietly(const std::string& program, const std::vector<std::string>& args);

// Starts `program` (a path) with `args`: standard input on /dev/null, standard output written to the file
// `output` (made anew), standard error the test's own. Returns its process id, or -1. Linux only.
pid_t SpawnWithOutputTo(const std::string& program, const std::vector<std::string>& args,
                        const std::string& output);

// The wait status of a started program once it has ended; killed with SIGKILL after `limit`. Linux only.
int WaitForEnd(pid_t pid, std::chrono::seconds limit);

// The path of a program built in this tree (ovlupdate, ovlupdate-server).
std::string BuiltProgram(const std::string& name);

}  // namespace ovl::test
