// Start-up: from the command line to the outcome of the update check, then the update dialog.
#pragma once

#include "app/shared_state.h"
#include "engine/front_end.h"

namespace ovl {

// Runs in the current directory (the software folder) and returns the exit status. Gives way (6) to a
// window titled "OVL Update" and to another copy working in the same folder.
int RunStartup(SharedState& state, FrontEnd& frontEnd);

}  // namespace ovl
