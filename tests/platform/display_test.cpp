#include "platform/display.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace ovl::platform {
namespace {

// The display variables for one test, put back as they were afterwards.
class DisplayVariables {
 public:
  DisplayVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~DisplayVariables() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }
  DisplayVariables(const DisplayVariables&) = delete;
  DisplayVariables& operator=(const DisplayVariables&) = delete;

  static void Set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::vector<std::optional<std::string>> saved_;
};

struct DisplayCase {
  const char* display;
  const char* wayland;
  const char* qtPlatform;
  bool available;
};

TEST(DisplayAvailable, OnlyWhatQtCanDrawOnCounts) {
  const std::vector<DisplayCase> cases = {
      {nullptr, nullptr, nullptr, false},
      {":97", nullptr, nullptr, false},         // no X server there
      {nullptr, "wayland-0", nullptr, false},   // Qt would pick X and abort without one
      {":97", "wayland-0", nullptr, false},     // a Wayland session whose X server is gone
      {nullptr, nullptr, "offscreen", true},    // the caller chose Qt's platform
      {nullptr, "wayland-0", "wayland", true},  // ... Wayland itself included
      {"", "", "", false},                      // set but empty is not set
  };
  for (const DisplayCase& c : cases) {
    DisplayVariables variables;
    if (c.display) DisplayVariables::Set("DISPLAY", c.display);
    if (c.wayland) DisplayVariables::Set("WAYLAND_DISPLAY", c.wayland);
    if (c.qtPlatform) DisplayVariables::Set("QT_QPA_PLATFORM", c.qtPlatform);
    EXPECT_EQ(DisplayAvailable(), c.available)
        << "DISPLAY=" << (c.display ? c.display : "(unset)")
        << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)")
        << " QT_QPA_PLATFORM=" << (c.qtPlatform ? c.qtPlatform : "(unset)");
  }
}

TEST(DisplayAvailable, AReachableXServerCountsInAWaylandSessionToo) {
  if (!test::XvfbDisplay::Installed()) GTEST_SKIP() << "no Xvfb";
  DisplayVariables variables;
  test::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Ready());
  EXPECT_TRUE(DisplayAvailable());
  DisplayVariables::Set("WAYLAND_DISPLAY", "wayland-0");
  EXPECT_TRUE(DisplayAvailable());
}

// The program in a Wayland session without an X server speaks in the terminal instead of aborting in Qt.
TEST(DisplayAvailable, TheProgramFallsBackToTheTerminalWithWaylandAlone) {
  DisplayVariables variables;
  DisplayVariables::Set("WAYLAND_DISPLAY", "wayland-0");
  test::TempDir software;
  const test::ProgramResult result =
      test::RunProgram(test::BuiltProgram("ovlupdate"), {"--dir", software.Path()});
  EXPECT_EQ(result.status, 3) << result.out << result.err;  // no server list, said in the terminal
  EXPECT_NE(result.err.find("Problème : "), std::string::npos) << result.out << result.err;
}

}  // namespace
}  // namespace ovl::platform
