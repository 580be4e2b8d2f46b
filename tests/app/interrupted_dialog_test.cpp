// A kill or a logout during a dialog run cancels it as Ctrl-C cancels a terminal run: the main program the
// run stopped is started again, and the exit status says "cancelled". The real program on Qt's offscreen
// platform, its main program's window and stand-in under Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "base/paths.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"
#include "tests/support/xvfb.h"

extern char** environ;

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

  // The main program's stand-in logs each start's arguments, one line per start; started with `-stop`, it
  // also runs `onStop`.
  void WriteStandIn(const std::string& onStop) {
    const std::string path = software.Write("Ondaleo.exe",
                                            "#!/bin/sh\necho \"[$*]\" >> \"$(dirname \"$0\")/calls.log\"\n"
                                            "if [ \"$1\" = -stop ]; then " +
                                                onStop + "; fi\n");
    chmod(path.c_str(), 0755);
  }

  // The program with its dialogs (offscreen: nothing to click), every item taken; its output in out.txt.
  pid_t Start() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string program = test::BuiltProgram("ovlupdate");
    const std::string out = tree.Path() + "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {program, "--yes", "--dir", software.Path()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("QT_QPA_PLATFORM");
    return started == 0 ? pid : -1;
  }

  // Its wait status once it has ended; killed after a minute.
  static int WaitForEnd(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
  }

  // The stand-in's starts, once `expected` of them are logged (they run on after the program has ended).
  std::vector<std::string> Calls(std::size_t expected) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Lines(software.Read("calls.log")).size() < expected && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Lines(software.Read("calls.log"));
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
      lines.push_back(text.substr(from, end - from));
    }
    return lines;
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
  WriteStandIn("true");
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
    const int status = WaitForEnd(pid);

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
  WriteStandIn("kill -TERM $PPID");  // told to stop, it ends the session of its updater

  const pid_t pid = Start();
  ASSERT_GT(pid, 0);
  const int status = WaitForEnd(pid);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WEXITSTATUS(status) == kExitCancelled || WEXITSTATUS(status) == kExitOk) << WEXITSTATUS(status);
  // Once each, in whatever order the two scripts got to their log.
  const std::vector<std::string> calls = Calls(2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "[-stop]"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "[]"), 1);
}

}  // namespace
}  // namespace ovl
