// A shell script in the main program's place, for the tests that run the real updater: each start logs its
// arguments, one line per start, in calls.log of the software folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl::test {

// Started with `-stop`, the stand-in also runs the shell command `onStop`.
void WriteMainProgramStandIn(const TempDir& software, const std::string& onStop = {});

// The stand-in's starts, once `expected` of them are logged: they run on after the updater has ended, so each
// write to the folder wakes the wait, which gives up after twenty seconds.
std::vector<std::string> StandInCalls(const TempDir& software, std::size_t expected);

// The lines of `text`, each ended by '\n'; an unended last line is left out.
std::vector<std::string> EndedLines(const std::string& text);

}  // namespace ovl::test
