// Runs a program of the build and kills it with SIGKILL after a delay, as a power cut or the OOM killer
// would end it: no handler runs, nothing is flushed or cleaned up.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ovl::test {

struct KilledRun {
  bool killed = false;  // SIGKILL ended it; false when it ended by itself before the delay
  int status = -1;      // its exit status when it ended by itself, -1 otherwise
};

// Standard input is empty; standard output and error are dropped.
KilledRun RunKilledAfter(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::microseconds delay);

}  // namespace ovl::test
