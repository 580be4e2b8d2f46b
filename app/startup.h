// Start-up: from the command line to the outcome of the update check, then the update dialog.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/front_end.h"
#include "engine/timing.h"

namespace ovl {

struct StartupOptions {
  bool silent = false;  // background mode: nothing said when nothing is new
  // Fixes the order of the servers (tests); the current time seeds the shuffle otherwise.
  std::optional<std::uint32_t> shuffleSeed;
  Timing timing;
};

// Runs in the current directory (the software folder) and returns the exit status. Gives way (6) to a
// window titled "OVL Update" and to another copy working in the same folder.
int RunStartup(const StartupOptions& options, FrontEnd& frontEnd);

}  // namespace ovl
