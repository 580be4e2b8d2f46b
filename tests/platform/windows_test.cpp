/*
 * Checks how WindowExists and BringWindowToFront find windows on a real X server, with a display
 * made for each test that uses the fixture. The test opens windows of its own, then searches by
 * title and, when given, by class; both must match exactly. Some tests talk to Xlib directly, to
 * build a nested window tree or to read back stacking order and focus. The last test needs no
 * server, since it removes DISPLAY.
 */
#include "platform/windows.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"

namespace ovl::platform {
namespace {

using test::TestWindow;
using test::XvfbDisplay;

// A skip or a fatal failure in SetUp keeps the test body from running, so the bodies may count on
// a ready display. The pointer delays its construction until Xvfb is known to be installed.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbDisplay::Installed()) {
      GTEST_SKIP() << "Xvfb is not installed";
    }
    display_ = std::make_unique<XvfbDisplay>();
    ASSERT_TRUE(display_->Ready()) << "Xvfb is installed but did not start";
  }

  std::unique_ptr<XvfbDisplay> display_;
};

TEST_F(WindowsTest, MainProgramWindowNeedsExactTitleAndClass) {
  TestWindow window("Ondaleo", "OVLClass");
  ASSERT_TRUE(window.Open());

  struct Case {
    std::string title;
    std::optional<std::string> windowClass;
    bool found;
  };
  // A class of nullopt accepts any class. The refused cases are near misses: another letter case,
  // a missing last letter, a trailing space, and an empty title, which must not act as a wildcard.
  const std::vector<Case> cases = {
      {"Ondaleo", "OVLClass", true},  {"Ondaleo", std::nullopt, true},   {"Ondaleo", "Other", false},
      {"Ondaleo", "ovlclass", false}, {"Ondaleo", "ondaleo", false},     {"Ondale", "OVLClass", false},
      {"ondaleo", "OVLClass", false}, {"Ondaleo ", std::nullopt, false}, {"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowExists(c.title, c.windowClass), c.found)
        << "title \"" << c.title << "\" class \"" << c.windowClass.value_or("(any)") << "\"";
  }
}

TEST_F(WindowsTest, RunningCopyIsFoundByTitleWhateverItsClass) {
  TestWindow window("OVL Update", "SomeToolkitClass");
  ASSERT_TRUE(window.Open());
  EXPECT_TRUE(WindowExists("OVL Update"));
  EXPECT_FALSE(WindowExists("OVL Update", "OVLClass"));
}

TEST_F(WindowsTest, ClosedWindowIsNoLongerFound) {
  {
    // The inner scope ends the window's life before the last two checks; the search inside it
    // proves that the window could be found until then.
    TestWindow window("Ondaleo", "OVLClass");
    ASSERT_TRUE(window.Open());
    ASSERT_TRUE(WindowExists("Ondaleo", "OVLClass"));
  }
  EXPECT_FALSE(WindowExists("Ondaleo", "OVLClass"));
  EXPECT_FALSE(BringWindowToFront("Ondaleo"));
}

// Titles are Windows-1252: WM_NAME (Latin-1) holds the same bytes, _NET_WM_NAME their UTF-8 form.
TEST_F(WindowsTest, AccentedTitleIsFoundThroughEitherProperty) {
  // The literal is cut in two because a hex escape takes every hex digit that follows: the c of
  // "charger" would be read as part of \xE9.
  const std::string title =
      "T\xE9l\xE9"
      "charger";
  // Only one property is set at a time, so neither lookup can hide a failure of the other.
  for (TestWindow::Title properties : {TestWindow::Title::kWmNameOnly, TestWindow::Title::kNetWmNameOnly}) {
    TestWindow window(title, "OVLClass", properties);
    ASSERT_TRUE(window.Open());
    EXPECT_TRUE(WindowExists(title, "OVLClass")) << static_cast<int>(properties);
    // The title searched for is read as Windows-1252, where the UTF-8 bytes C3 A9 are two letters,
    // so this spelling must not match even when _NET_WM_NAME holds those bytes.
    EXPECT_FALSE(
        WindowExists("T\xC3\xA9l\xC3\xA9"
                     "charger"))
        << static_cast<int>(properties);
    EXPECT_FALSE(WindowExists("Telecharger")) << static_cast<int>(properties);
  }
}

// A window manager reparents each client window into a frame of its own, one level or more below the root.
TEST_F(WindowsTest, WindowInsideWindowManagerFrameIsFound) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const Window root = DefaultRootWindow(x);
  // The client lies under border, which lies under frame, so a search of the root's direct
  // children alone would not reach it.
  const Window frame = XCreateSimpleWindow(x, root, 0, 0, 300, 200, 0, 0, 0);
  const Window border = XCreateSimpleWindow(x, frame, 0, 20, 300, 180, 0, 0, 0);
  const Window client = XCreateSimpleWindow(x, border, 0, 0, 300, 180, 0, 0, 0);
  XStoreName(x, client, "Ondaleo");
  std::string name = "ondaleo";
  std::string windowClass = "OVLClass";
  // XClassHint takes non-const char pointers, hence the named strings, which must live until
  // XSetClassHint has run.
  XClassHint hint{name.data(), windowClass.data()};
  XSetClassHint(x, client, &hint);
  XMapSubwindows(x, frame);
  XMapWindow(x, frame);
  // Xlib buffers requests. Without this, WindowExists, which is not given this connection, could
  // search before the server has created the windows.
  XSync(x, False);

  EXPECT_TRUE(WindowExists("Ondaleo", "OVLClass"));

  // Destroying the frame destroys border and client with it.
  XDestroyWindow(x, frame);
  XCloseDisplay(x);
}

TEST_F(WindowsTest, BringWindowToFrontRaisesAndFocusesIt) {
  TestWindow running("OVL Update", "SomeToolkitClass");
  TestWindow other("Another program", "Other");  // created later, so it lies on top
  ASSERT_TRUE(running.Open());
  ASSERT_TRUE(other.Open());

  ASSERT_TRUE(BringWindowToFront("OVL Update"));

  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  ASSERT_NE(XQueryTree(x, DefaultRootWindow(x), &rootReturn, &parent, &children, &count), 0);
  ASSERT_GT(count, 0u);
  // XQueryTree lists children from bottom to top, so the last one is topmost. It is copied before
  // the list is freed.
  const Window topmost = children[count - 1];
  XFree(children);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x, &focus, &revert);
  XCloseDisplay(x);

  EXPECT_EQ(topmost, running.Id());
  EXPECT_EQ(focus, running.Id());
  EXPECT_FALSE(BringWindowToFront("OVL Updat"));
}

TEST(WindowsWithoutDisplayTest, NothingIsFound) {
  const char* current = std::getenv("DISPLAY");
  // The value is copied into a string because the pointer from getenv may no longer be valid after
  // unsetenv.
  const std::optional<std::string> saved =
      current != nullptr ? std::optional<std::string>(current) : std::nullopt;
  unsetenv("DISPLAY");

  EXPECT_FALSE(WindowExists("OVL Update"));
  EXPECT_FALSE(WindowExists("Ondaleo", "OVLClass"));
  EXPECT_FALSE(BringWindowToFront("OVL Update"));

  // DISPLAY is put back only if it was set; otherwise it stays unset, as it was.
  if (saved) {
    setenv("DISPLAY", saved->c_str(), 1);
  }
}

}  // namespace
}  // namespace ovl::platform
