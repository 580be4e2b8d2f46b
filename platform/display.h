// Whether a graphical session can show the dialogs.
#pragma once

namespace ovl::platform {

// True when Qt was told where to draw (QT_QPA_PLATFORM or a Wayland session), or when the X display named by
// DISPLAY accepts a connection. A DISPLAY that cannot be reached (an ssh session without forwarding, a
// display that is gone) gives false, so the terminal takes over instead of a failed start.
bool DisplayAvailable();

}  // namespace ovl::platform
