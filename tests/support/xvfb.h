// An Xvfb display for the length of a test, with DISPLAY pointing at it.
#pragma once

#include <sys/types.h>
#include <string>

namespace ovl::test {

class XvfbDisplay {
 public:
  XvfbDisplay();   // starts Xvfb on a free display number and waits until it accepts clients
  ~XvfbDisplay();  // stops it and restores DISPLAY
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  // Whether an Xvfb program is on the PATH: tests skip without one, and fail when it is there but not Ready.
  static bool Installed();
  bool Ready() const { return ready_; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string name_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// A top-level window with a title and a WM_CLASS, kept open until destroyed, on the display of $DISPLAY.
class TestWindow {
 public:
  // Which properties carry the title (Windows-1252 bytes): WM_NAME as they are, _NET_WM_NAME in UTF-8.
  enum class Title { kBoth, kWmNameOnly, kNetWmNameOnly };
  TestWindow(const std::string& title, const std::string& windowClass, Title properties = Title::kBoth);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  bool Open() const { return window_ != 0; }
  unsigned long Id() const { return window_; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace ovl::test
