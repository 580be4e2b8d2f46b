// A kill or a logout during a dialog run cancels it as Ctrl-C cancels a terminal run: the main program the
// run stopped is started again, and the exit status says "cancelled". The real program on Qt's offscreen
// platform, its main program's window and stand-in under Xvfb.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "base/paths.h"
#include "tests/support/main_program_stand_in.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"
#include "tests/support/xvfb.h"

namespace ovl {
namespace {

using Clock = std::chrono::steady_clock;

// The software is newer on the server; the radio list is not.
const std::string kRadioList = "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";
const std::string kLocalVersions =
    "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=old\r\n" + kRadioList;

class InterruptedDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef OVL_WITH_DIALOGS_MODULE
    GTEST_SKIP() << "built without the dialogs";
#endif
    if (!test::XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    tree.Write("versions.txt",
               "[Version Soft]\r\nVersion=2.2\r\nDate=25/03/10\r\nComment=Logiciel\r\n" + kRadioList);
    tree.Write("soft/aide.bin", std::string(50000, 'a'));
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() + "\r\n");
    software.Write("versions.txt", kLocalVersions);
  }

  // The program with its dialogs (offscreen: nothing to click), every item taken; its output in out.txt.
  pid_t Start() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const pid_t pid = test::SpawnWithOutputTo(test::BuiltProgram("ovlupdate"),
                                              {"--yes", "--dir", software.Path()}, tree.Path() + "out.txt");
    unsetenv("QT_QPA_PLATFORM");
    return pid;
  }

  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
};

// During a transfer: nothing installed, nothing recorded, and the main program, which the run had not
// stopped, left alone.
TEST_F(InterruptedDialogTest, ASignalDuringATransferCancelsTheRun) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.Ready());
  const test::TestWindow mainWindow("Ondaleo", "OVLClass");
  ASSERT_TRUE(mainWindow.Open());
  test::WriteMainProgramStandIn(software, "true");
  server.SetBehaviour("/soft/aide.bin", {.stall = true});

  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    server.ClearRequests();
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    const std::string partial = std::string(kStagingFolder) + "partiel/soft/aide.bin";
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while ((server.CountRequests("/soft/aide.bin") == 0 || !software.Exists(partial)) &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(software.Exists(partial)) << "the transfer was under way";
    kill(pid, signal);
    const int status = test::WaitForEnd(pid, std::chrono::seconds(60));

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitCancelled);
    EXPECT_NE(tree.Read("out.txt").find("Annul\xC3\xA9."), std::string::npos) << tree.Read("out.txt");
    EXPECT_FALSE(software.Exists("aide.bin"));
    EXPECT_EQ(software.Read("versions.txt"), kLocalVersions);
    EXPECT_FALSE(software.Exists("calls.log")) << software.Read("calls.log");
  }
}

// While the main program is down for the install step: it is started again, whichever of the run and the
// signal gets there first.
TEST_F(InterruptedDialogTest, ASignalWhileTheMainProgramIsDownStartsItAgain) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.Ready());
  const test::TestWindow mainWindow("Ondaleo", "OVLClass");
  ASSERT_TRUE(mainWindow.Open());
  test::WriteMainProgramStandIn(software,
                                "kill -TERM $PPID");  // told to stop, it ends the session of its updater

  const pid_t pid = Start();
  ASSERT_GT(pid, 0);
  const int status = test::WaitForEnd(pid, std::chrono::seconds(60));

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WEXITSTATUS(status) == kExitCancelled || WEXITSTATUS(status) == kExitOk) << WEXITSTATUS(status);
  // Once each, in whatever order the two scripts got to their log.
  const std::vector<std::string> calls = test::StandInCalls(software, 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "[-stop]"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "[]"), 1);
}

}  // namespace
}  // namespace ovl
