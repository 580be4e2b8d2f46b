// Xlib apart from Qt and GoogleTest, whose names its macros would clash with.
// Qt's headers come first: Xlib's macros would break them.
#include "tests/ui/qt/qt_test_helpers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace ovl::test {
namespace {

// Compares the window's _NET_WM_NAME with the title byte for byte. The read stops at 1024 units of
// 32 bits, so a title over 4096 bytes never matches.
bool TitleIs(Display* display, Window window, const std::string& title) {
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool same = false;
  if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    // A property of another type than UTF8_STRING comes back with count 0, so it cannot equal a
    // non-empty title.
    same = std::string(reinterpret_cast<char*>(data), count) == title;
    XFree(data);
  }
  return same;
}

}  // namespace

std::optional<QSize> TopLevelWindowSize(const std::string& titleUtf8) {
  // A null name takes the display from the DISPLAY variable, over a connection separate from Qt's.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<QSize> size;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    // Only direct children of the root are looked at, and the first one that yields a size ends
    // the search.
    for (unsigned int i = 0; i < count && !size; ++i) {
      XWindowAttributes attributes;
      if (TitleIs(display, children[i], titleUtf8) &&
          XGetWindowAttributes(display, children[i], &attributes) != 0) {
        // Width and height leave out the window's X border.
        size = QSize(attributes.width, attributes.height);
      }
    }
    if (children != nullptr) XFree(children);
  }
  XCloseDisplay(display);
  return size;
}

}  // namespace ovl::test
