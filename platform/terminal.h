// Whether standard output is a terminal (the progress line is then redrawn in place).
#pragma once

namespace ovl::platform {

bool StandardOutputIsTerminal();

}  // namespace ovl::platform
