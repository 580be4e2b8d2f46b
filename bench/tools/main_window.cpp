// Stands in for the running main program in bench/speed.sh: a top-level window titled "Ondaleo" of class
// "OVLClass" on $DISPLAY, kept open until standard input closes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "main_window: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 100, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "Ondaleo");
  std::string name = "ondaleo";
  std::string className = "OVLClass";
  XClassHint hint{name.data(), className.data()};
  XSetClassHint(display, window, &hint);
  XMapWindow(display, window);
  XSync(display, False);
  std::puts("ready");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  XCloseDisplay(display);
  return 0;
}
