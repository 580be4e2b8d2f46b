// An Xvfb display for the length of a test, with DISPLAY pointing at it.
#pragma once

#include <string>
#include <sys/types.h>

namespace ovl::test {

class XvfbDisplay {
 public:
  XvfbDisplay();   // starts Xvfb on a free display number and waits until it accepts clients
  ~XvfbDisplay();  // stops it and restores DISPLAY
  bool Ready() const { return ready_; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string name_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// A top-level window with a title and a WM_CLASS, kept open until destroyed.
class TestWindow {
 public:
  TestWindow(const std::string& title, const std::string& windowClass);
  ~TestWindow();
  bool Open() const { return window_ != 0; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace ovl::test
