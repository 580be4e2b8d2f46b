#include "platform/terminal.h"

#include <unistd.h>

namespace ovl::platform {

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

}  // namespace ovl::platform
