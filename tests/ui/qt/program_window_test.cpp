// The real ovlupdate under Xvfb: with updates available it opens the update dialog, in the template's
// proportions.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "tests/support/xvfb.h"
#include "tests/ui/qt/qt_test_helpers.h"
#include "ui/qt/dialog_units.h"

extern char** environ;

namespace ovl {
namespace {

constexpr const char* kTitleUtf8 = "Mise \xC3\xA0 jour Ondaleo";
constexpr int kWindowLimitMs = 30000;

// Starts `program` with `arguments`, in the environment of the test without QT_QPA_PLATFORM, so that it uses
// the X display.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) env.push_back(*entry);
  }
  env.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  return pid;
}

bool Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

TEST(ProgramWindow, UpdateDialogOpensInTheTemplateProportions) {
  if (!test::XvfbDisplay::Installed()) GTEST_SKIP() << "no Xvfb";
  test::UpdateSite site;
  test::XvfbDisplay display;
  ASSERT_TRUE(display.Ready());

  const pid_t pid = Start(OVL_BINARY_DIR "/ovlupdate", {"--dir", site.SoftwareDir()});
  ASSERT_GT(pid, 0);
  const bool shown = QTest::qWaitFor(
      [&] { return platform::WindowExists("Mise \xE0 jour Ondaleo") || !Running(pid); }, kWindowLimitMs);
  const std::optional<QSize> size = test::TopLevelWindowSize(kTitleUtf8);
  const bool stillRunning = Running(pid);
  if (stillRunning) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(shown);
  ASSERT_TRUE(stillRunning) << "ovlupdate ended without showing its dialog";
  ASSERT_TRUE(size.has_value());

  // 247 x 175 dialog units with the desktop's default font, the same scale across and down.
  const DialogUnits du(QApplication::font());
  const double expected = (247 * du.BaseX() / 4) / (175 * du.BaseY() / 8);
  EXPECT_NEAR(static_cast<double>(size->width()) / size->height(), expected, expected * 0.03)
      << size->width() << " x " << size->height();
  EXPECT_GE(size->width(), 247 * du.BaseX() / 4 * 0.9);
  // The server was asked for its manifest with the program's agent.
  EXPECT_GE(site.Server().CountRequests("/versions.txt"), 1);
}

}  // namespace
}  // namespace ovl
