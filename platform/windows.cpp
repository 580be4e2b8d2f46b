#include "platform/windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/text_utils.h"

namespace ovl::platform {
namespace {

// Frames of a window manager put the client window a few levels below the root.
constexpr int kMaxDepth = 4;

int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// One connection to the display of $DISPLAY for one lookup. Windows may vanish while we walk the tree, and
// the default error handler would end the process on the resulting BadWindow: errors are ignored meanwhile.
class DisplaySession {
 public:
  DisplaySession() : display_(XOpenDisplay(nullptr)) {
    if (display_ != nullptr) {
      previousHandler_ = XSetErrorHandler(IgnoreXError);
    }
  }
  ~DisplaySession() {
    if (display_ != nullptr) {
      // Errors of our last requests must reach our handler, not the previous one.
      XSync(display_, False);
      XSetErrorHandler(previousHandler_);
      XCloseDisplay(display_);
    }
  }
  DisplaySession(const DisplaySession&) = delete;
  DisplaySession& operator=(const DisplaySession&) = delete;

  Display* Get() const { return display_; }

 private:
  Display* display_;
  XErrorHandler previousHandler_ = nullptr;
};

struct Found {
  Window client = 0;    // the window that carries the title
  Window topLevel = 0;  // its ancestor just below the root (a window manager's frame, or itself)
};

class WindowSearch {
 public:
  WindowSearch(Display* display, const std::string& title, const std::optional<std::string>& windowClass)
      : display_(display),
        title_(title),
        titleUtf8_(Cp1252ToUtf8(title)),
        windowClass_(windowClass),
        utf8String_(XInternAtom(display, "UTF8_STRING", False)),
        netWmName_(XInternAtom(display, "_NET_WM_NAME", False)) {}

  Found Run() {
    for (int screen = 0; screen < ScreenCount(display_); ++screen) {
      const Window root = RootWindow(display_, screen);
      for (Window child : Children(root)) {
        if (Walk(child, child, 1)) {
          return found_;
        }
      }
    }
    return {};
  }

 private:
  bool Walk(Window window, Window topLevel, int depth) {
    if (Matches(window)) {
      found_ = {window, topLevel};
      return true;
    }
    if (depth >= kMaxDepth) {
      return false;
    }
    for (Window child : Children(window)) {
      if (Walk(child, topLevel, depth + 1)) {
        return true;
      }
    }
    return false;
  }

  std::vector<Window> Children(Window window) const {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
      result.assign(children, children + count);
    }
    if (children != nullptr) {
      XFree(children);
    }
    return result;
  }

  bool Matches(Window window) const {
    if (!HasTitle(window)) {
      return false;
    }
    return !windowClass_ || ClassOf(window) == *windowClass_;
  }

  bool HasTitle(Window window) const { return NetWmNameIs(window) || WmNameIs(window); }

  // _NET_WM_NAME is UTF-8 by definition; our titles are Windows-1252.
  bool NetWmNameIs(Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, netWmName_, 0, 4096, False, utf8String_, &type,
                                          &format, &count, &remaining, &data);
    bool same = false;
    if (status == Success && data != nullptr && type == utf8String_ && format == 8 && remaining == 0) {
      same = std::string(reinterpret_cast<const char*>(data), count) == titleUtf8_;
    }
    if (data != nullptr) {
      XFree(data);
    }
    return same;
  }

  // WM_NAME is usually STRING (Latin-1, which Windows-1252 bytes of a title match), sometimes UTF8_STRING.
  bool WmNameIs(Window window) const {
    XTextProperty property{};
    if (XGetWMName(display_, window, &property) == 0 || property.value == nullptr) {
      return false;
    }
    const std::string name(reinterpret_cast<const char*>(property.value), property.nitems);
    const bool same =
        property.format == 8 && name == (property.encoding == utf8String_ ? titleUtf8_ : title_);
    XFree(property.value);
    return same;
  }

  std::string ClassOf(Window window) const {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0) {
      return {};
    }
    std::string result = hint.res_class != nullptr ? hint.res_class : "";
    if (hint.res_name != nullptr) {
      XFree(hint.res_name);
    }
    if (hint.res_class != nullptr) {
      XFree(hint.res_class);
    }
    return result;
  }

  Display* display_;
  const std::string& title_;
  std::string titleUtf8_;
  const std::optional<std::string>& windowClass_;
  Atom utf8String_;
  Atom netWmName_;
  Found found_;
};

void Activate(Display* display, const Found& found) {
  XRaiseWindow(display, found.topLevel);
  XWindowAttributes attributes{};
  // Focusing an unmapped window is an error (BadMatch): only a viewable one gets the focus directly.
  if (XGetWindowAttributes(display, found.client, &attributes) != 0 && attributes.map_state == IsViewable) {
    XSetInputFocus(display, found.client, RevertToParent, CurrentTime);
  }
  // A window manager decides itself; this asks it as a pager would (source indication 1: an application).
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = found.client;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = 0;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(display);
}

}  // namespace

bool WindowExists(const std::string& title, const std::optional<std::string>& windowClass) {
  DisplaySession session;
  if (session.Get() == nullptr) {
    OVL_LOG("no X display: window \"" + Cp1252ToUtf8(title) + "\" not looked for");
    return false;
  }
  const bool exists = WindowSearch(session.Get(), title, windowClass).Run().client != 0;
  OVL_LOG("window \"" + Cp1252ToUtf8(title) + "\"" +
          (windowClass ? " of class \"" + Cp1252ToUtf8(*windowClass) + "\"" : std::string()) +
          (exists ? " found" : " not found"));
  return exists;
}

bool BringWindowToFront(const std::string& title) {
  DisplaySession session;
  if (session.Get() == nullptr) {
    return false;
  }
  const Found found = WindowSearch(session.Get(), title, std::nullopt).Run();
  if (found.client == 0) {
    return false;
  }
  Activate(session.Get(), found);
  OVL_LOG("window \"" + Cp1252ToUtf8(title) + "\" brought to the front");
  return true;
}

}  // namespace ovl::platform
