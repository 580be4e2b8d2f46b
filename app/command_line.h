// The command line of ovlupdate.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ovl {

struct CommandLine {
  bool silent = false;   // -silence: say nothing when there is nothing new
  bool console = false;  // --console: the terminal even when a display exists
  bool yes = false;      // --yes: every item, every question answered yes, "Terminer" at the end
  bool verbose = false;  // --verbose: what is fetched, compared, skipped and installed, on standard error
  bool help = false;
  bool version = false;
  std::string dir;  // --dir DIR: the software folder
};

// Parses the arguments after the program name. Nothing (and `error` set) for an unknown option or a missing
// value. "-silence" counts anywhere in the arguments joined by spaces, glued to other text too.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

// What follows a command-line mistake, on its one line: where the whole usage is.
inline constexpr const char* kSeeHelp = "voir ovlupdate --help";

// The --help text, UTF-8, its lines wrapped at spaces to fit a terminal `columns` wide.
std::string UsageText(int columns = 80);

}  // namespace ovl
