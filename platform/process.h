// Starting a program without a shell, and the facts of the running system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ovl::platform {

// posix_spawn of `file` with `parameter` as its one argument (none when empty), in `workDir`. Does not wait.
bool StartProgram(const std::string& file, const std::string& parameter, const std::string& workDir);

// The program's arguments after its name, as Windows-1252 text. On Windows they are read from the wide
// command line: the narrow one is in the user's code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// "Linux 6.1": uname's system name and the major.minor of its release.
std::string OperatingSystemName();
// The current directory; empty when it cannot be read.
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& dir);
// Seconds since 1 January 1970.
std::int64_t Now();

}  // namespace ovl::platform
