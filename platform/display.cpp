/*
 * Checks the environment first and tries a connection only when DISPLAY alone has to be proved.
 */
#include "platform/display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace ovl::platform {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DisplayAvailable() {
  if (IsSet("QT_QPA_PLATFORM")) return true;
  if (!IsSet("DISPLAY")) return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace ovl::platform
