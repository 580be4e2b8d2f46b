// The program's outcome (exit status, messages, files) when a server or the local state misbehaves, and when
// the user interrupts it, as a script or a person starting it would see it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "base/paths.h"
#include "records/profile_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

using Clock = std::chrono::steady_clock;

// The software is newer on the server; the radio list is not.
const std::string kManifest =
    "[Version Soft]\r\nVersion=2.2\r\nDate=25/03/10\r\nComment=Logiciel\r\n"
    "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";
const std::string kLocalVersions =
    "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=old\r\n"
    "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";

class ProgramOutcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    tree.Write("versions.txt", kManifest);
    tree.Write("soft/lisezmoi.txt", "ligne 1\nligne 2\n");
    tree.Write("soft/Ondaleo.exe", std::string(5000, 'm'));
    software.Write("URLs_update.txt", "[Liste des URLs d'update]\r\nURL0=" + server.BaseUrl() + "\r\n");
    software.Write("versions.txt", kLocalVersions);
    software.Write("html/bienvenue.htm", "<html>Bienvenue</html>\r\n");
  }

  test::ProgramResult RunUnattended() {
    return test::RunProgram(test::BuiltProgram("ovlupdate"),
                            {"--console", "--yes", "--dir", software.Path()});
  }

  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
};

TEST_F(ProgramOutcomeTest, AListingNotReceivedEndsTheRunAsFailed) {
  for (const int status : {503, 404}) {
    server.SetBehaviour("/soft/listfiles.php", {.status = status});
    const test::ProgramResult result = RunUnattended();
    EXPECT_EQ(result.status, kExitRunFailed) << status << result.out;
    EXPECT_NE(result.err.find("Impossible de lister le r\xC3\xA9pertoire HTTP"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("Termin\xC3\xA9."), std::string::npos) << result.out;
    EXPECT_EQ(software.Read("versions.txt"), kLocalVersions);
    EXPECT_FALSE(software.Exists("lisezmoi.txt"));
  }
}

TEST_F(ProgramOutcomeTest, VersionsThatCannotBeRecordedEndTheRunAsFailed) {
  ASSERT_EQ(chmod((software.Path() + "versions.txt").c_str(), 0444), 0);
  const test::ProgramResult result = RunUnattended();
  EXPECT_EQ(result.status, kExitRunFailed) << result.out;
  // Errors go to standard error, wrapped at words to the width.
  std::string err = result.err;
  std::replace(err.begin(), err.end(), '\n', ' ');
  EXPECT_NE(err.find("n'a pas pu \xC3\xAAtre enregistr\xC3\xA9"
                     "e (versions.txt, Ondaleo.ini)"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.out.find("Termin\xC3\xA9."), std::string::npos) << result.out;
  EXPECT_EQ(software.Read("versions.txt"), kLocalVersions);
  EXPECT_EQ(software.Read("lisezmoi.txt"), "ligne 1\r\nligne 2\r\n") << "the files themselves are in place";
}

// Ctrl-C or SIGTERM while a file is under way is the terminal's cancel: status 5, the installation as it
// was, nothing recorded; the partial download stays for the next run.
TEST_F(ProgramOutcomeTest, AnInterruptCancelsTheRun) {
  server.SetBehaviour("/soft/Ondaleo.exe", {.stall = true});
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    server.ClearRequests();
    const pid_t pid =
        test::SpawnWithOutputTo(test::BuiltProgram("ovlupdate"),
                                {"--console", "--yes", "--dir", software.Path()}, tree.Path() + "out.txt");
    ASSERT_GT(pid, 0);

    // Interrupted once the file is under way and part of it has arrived.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    const std::string partial = std::string(kStagingFolder) + "partiel/soft/Ondaleo.exe";
    const bool installed = software.Exists("Ondaleo.exe");
    while ((server.CountRequests("/soft/Ondaleo.exe") == 0 || !software.Exists(partial)) &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(software.Exists(partial));
    kill(pid, signal);
    const int status = test::WaitForEnd(pid, std::chrono::seconds(20));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), kExitCancelled);
    EXPECT_TRUE(software.Exists(partial));
    EXPECT_EQ(software.Exists("Ondaleo.exe"), installed) << "nothing is installed";
    EXPECT_EQ(software.Read("versions.txt"), kLocalVersions);
    EXPECT_EQ(tree.Read("out.txt").find("Termin\xC3\xA9."), std::string::npos);
    EXPECT_NE(tree.Read("out.txt").find("\nAnnul\xC3\xA9.\n"), std::string::npos) << tree.Read("out.txt");
  }
}

}  // namespace
}  // namespace ovl
