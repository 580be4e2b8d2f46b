#include <windows.h>

#include "platform/display.h"

namespace ovl::platform {

// A process of the interactive desktop can show windows; a service's, or one in a session without a desktop,
// cannot.
bool DisplayAvailable() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  return station != nullptr &&
         GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) != 0 &&
         (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace ovl::platform
