/*
 * Gives tests an X display of their own and windows to find on it. XvfbDisplay starts the Xvfb
 * program, learns through a pipe which display number it chose, points DISPLAY at it and tries to
 * connect until that works. TestWindow then opens its own connection to whatever DISPLAY names, so
 * it has to be created after the display and destroyed before it. Neither constructor throws on
 * failure: the caller asks Ready() or Open().
 */
#include "tests/support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/text_utils.h"

namespace ovl::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kStartLimit{10};

// Empty entries of PATH are skipped, and an unset PATH falls back to two usual folders. An empty
// result means not found.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (!folder.empty()) {
      const std::string candidate = folder + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) {
      return {};
    }
    rest.remove_prefix(colon + 1);
  }
}

// Xvfb writes the display number it chose, then a line break, once it accepts clients (-displayfd).
std::string ReadDisplayNumber(int fd) {
  std::string text;
  // One deadline for the whole line: each poll gets just the time left, so neither signals nor
  // partial reads extend the wait.
  const auto deadline = Clock::now() + kStartLimit;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return {};
    }
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return {};
    }
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      return {};  // Xvfb ended before choosing a display
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  text.resize(text.find('\n'));
  return text;
}

// A failed connection is tried again every 50 ms until the limit, and the successful one is closed
// at once, as it serves only as proof.
bool WaitForClients(const std::string& name) {
  const auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline) {
    if (Display* display = XOpenDisplay(name.c_str())) {
      XCloseDisplay(display);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

bool XvfbDisplay::Installed() {
  return !FindOnPath("Xvfb").empty();
}

XvfbDisplay::XvfbDisplay() {
  if (const char* current = std::getenv("DISPLAY")) {
    previous_ = current;
    hadPrevious_ = true;
  }
  const std::string program = FindOnPath("Xvfb");
  int fds[2];
  if (program.empty() || pipe2(fds, O_CLOEXEC) != 0) {
    return;
  }
  // Only the write end goes to Xvfb.
  fcntl(fds[1], F_SETFD, 0);
  const std::string fdText = std::to_string(fds[1]);
  std::vector<std::string> args{program,    "-displayfd", fdText, "-nolisten",   "tcp",
                                "-noreset", "-screen",    "0",    "1280x1024x24"};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its keyboard and font warnings are noise in test output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy open, the pipe would never report its end, and an Xvfb that quits early would
  // cost the full time limit.
  close(fds[1]);
  if (error != 0) {
    // The value is unspecified after a failed spawn, and the destructor would signal whatever
    // process it named.
    pid_ = -1;
    close(fds[0]);
    return;
  }
  const std::string number = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  // DISPLAY is still untouched and ready_ false, but pid_ stays set so that the destructor ends
  // the process.
  if (number.empty()) {
    return;
  }
  name_ = ":" + number;
  setenv("DISPLAY", name_.c_str(), 1);
  ready_ = WaitForClients(name_);
}

XvfbDisplay::~XvfbDisplay() {
  // kill() with -1 would signal every process the user may signal, hence the test.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child, so no zombie is left; a signal that interrupts the wait starts it
    // again.
    while (waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
  }
  if (hadPrevious_) {
    setenv("DISPLAY", previous_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

TestWindow::TestWindow(const std::string& title, const std::string& windowClass, Title properties) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return;
  }
  display_ = display;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 200, 100, 0,
                                            BlackPixel(display, screen), WhitePixel(display, screen));
  // Each test excludes the other property's "only" case, so kBoth passes both and sets both.
  if (properties != Title::kNetWmNameOnly) {
    XStoreName(display, window, title.c_str());
  }
  if (properties != Title::kWmNameOnly) {
    const std::string utf8 = Cp1252ToUtf8(title);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  }
  std::string name = "ondaleo";
  std::string className = windowClass;
  XClassHint hint{name.data(), className.data()};
  XSetClassHint(display, window, &hint);
  XMapWindow(display, window);
  // Waits until the server has handled the requests, so other clients can find the window once the
  // constructor returns.
  XSync(display, False);
  window_ = window;
}

TestWindow::~TestWindow() {
  if (display_ == nullptr) {
    return;
  }
  auto* display = static_cast<Display*>(display_);
  if (window_ != 0) {
    XDestroyWindow(display, window_);
  }
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace ovl::test
