// Whether a graphical session can show the dialogs.
#pragma once

namespace ovl::platform {

// True when Qt was told where to draw (QT_QPA_PLATFORM), or when the X display named by DISPLAY accepts a
// connection. A DISPLAY that cannot be reached (an ssh session without forwarding, a display that is gone)
// gives false, so the terminal takes over instead of a failed start. A Wayland session counts through its
// X server (XWayland sets DISPLAY): Qt's own choice of platform is the X one, which aborts the program when
// it has no X display, so WAYLAND_DISPLAY alone is no display for the dialogs.
bool DisplayAvailable();

}  // namespace ovl::platform
