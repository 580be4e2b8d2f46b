/*
 * Runs start-up against a local HTTP server and checks what it returns, tells the user, asks of
 * the network and leaves on disk. The StartupTest cases call RunStartup in this process with a
 * front end that records instead of showing. They first write the installation's files and its
 * server list, since both are read during the run. The OvlupdateProgram cases launch the built
 * program on a folder given by --dir and check its exit status and its exact output streams.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/exit_status.h"
#include "engine/update_run.h"
#include "platform/folder_lock.h"
#include "records/dates.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

// Served by the tree in every case that needs a manifest. Copied into the installation as well, it
// makes nothing new; with no local copy, both entries are offered.
const std::string kManifest =
    "[Version Soft]\r\nVersion=2.2\r\nDate=25/03/10\r\nComment=Logiciel\r\n"
    "[Version Liste Radio]\r\nVersion=45\r\nDate=01/02/10\r\nComment=Radios\r\n";

// Takes the place of the user and the windows. It passes its own hooks to the check, keeps each
// report in a list, and cancels the dialog so that no update is carried out.
class RecordingFrontEnd : public FrontEnd {
 public:
  ServerChoice RunCheck(const UpdateCheck& check) override {
    ++checksShown;
    CheckHooks hooks;
    hooks.onAsking = [this](const std::string& url) { asked.push_back(url); };
    hooks.stop = std::make_shared<CheckStop>();
    // Stopped before the check is called, so the check finds the stop already set and no server
    // should be asked.
    if (stopAtOnce) hooks.stop->Stop();
    return check(hooks);
  }
  void ShowNotice(Notice notice) override { notices.push_back(notice); }
  void ShowNothingNew(const Offer& offer) override {
    installed = offer.installedSoftware + " / " + offer.installedRadioList;
    // The base version is still called, so keeping the versions takes nothing away from the normal
    // handling of the offer.
    FrontEnd::ShowNothingNew(offer);
  }
  void ShowAnotherCopyRunning(bool windowRaised) override { anotherCopy.push_back(windowRaised); }
  DialogEnd RunUpdateDialog(const RunInputs& inputs) override {
    dialogServer = inputs.offer.serverUrl;
    return DialogEnd::Cancelled;
  }
  bool stopAtOnce = false;
  int checksShown = 0;
  std::vector<std::string> asked;
  std::vector<Notice> notices;
  std::vector<bool> anotherCopy;
  std::string dialogServer;
  std::string installed;  // the versions the nothing-new notice was given
};

// An installation folder, a served tree that holds the manifest, and options with short timings.
// The installation starts empty: each test adds the files its case needs before calling Run.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    // The options name no folder, so start-up finds the installation through the current
    // directory.
    std::filesystem::current_path(software.Path());
    unsetenv("DISPLAY");
    options.timing.second = std::chrono::milliseconds(100);
    options.timing.attemptExtra = std::chrono::milliseconds(300);
    options.shuffleSeed = 0;  // the file's first server is asked first
    tree.Write("versions.txt", kManifest);
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  void ListServers(const std::vector<std::string>& urls) {
    std::string file = "[Liste des URLs d'update]\r\n";
    for (std::size_t i = 0; i < urls.size(); ++i) file += "URL" + std::to_string(i) + "=" + urls[i] + "\r\n";
    software.Write("URLs_update.txt", file);
  }
  // The front end is not renewed here, because a test may set stopAtOnce beforehand. What it
  // recorded would add up over several runs, so a test calls this once.
  int Run() { return RunStartup(options, frontEnd); }

  // The server is built from the tree's path, so the tree has to be declared first.
  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  StartupOptions options;
  RecordingFrontEnd frontEnd;
  std::filesystem::path previous_;
  // A port that nothing listens on: a server that cannot be reached.
  const std::string deadServer = "http://127.0.0.1:1";
};

// The date stands among a comment, another setting and another section, so a rewrite that loses or
// reorders any of them shows up.
const std::string kIni =
    "; user settings\r\n[Ondaleo]\r\nSkin=false\r\nDerniere Update=01/01/09\r\n[Radio]\r\nvolume=7\r\n";

TEST_F(StartupTest, NothingNewRecordsTheDateAndSaysSo) {
  software.Write("versions.txt", kManifest);
  software.Write("Ondaleo.ini", kIni);
  ListServers({server.BaseUrl()});
  EXPECT_EQ(Run(), kExitOk);
  EXPECT_EQ(frontEnd.notices, std::vector<Notice>{Notice::NothingNew});
  EXPECT_EQ(frontEnd.installed, "2.2 / 45") << "as the local record says";
  const std::string today = FormatSettingsDate(std::time(nullptr));
  std::string expected = kIni;
  // Only the eight characters of the old date are exchanged in the expected text. The comparison
  // covers the whole file, so everything around the date must come through byte for byte, line
  // ends included.
  expected.replace(expected.find("01/01/09"), 8, today);
  EXPECT_EQ(software.Read("Ondaleo.ini"), expected);
}

TEST_F(StartupTest, BackgroundModeIsSilentWhenNothingIsNew) {
  software.Write("versions.txt", kManifest);
  ListServers({server.BaseUrl()});
  options.silent = true;
  EXPECT_EQ(Run(), kExitOk);
  EXPECT_TRUE(frontEnd.notices.empty());
  EXPECT_EQ(frontEnd.checksShown, 0) << "the check is not shown in background mode";
  // There was no settings file before the run, so recording the date also has to create it.
  EXPECT_NE(software.Read("Ondaleo.ini").find("Derniere Update="), std::string::npos);
}

TEST_F(StartupTest, NoServerListIsReportedEvenInBackgroundMode) {
  // Silence covers the case where nothing is new, not a failure: the missing list is still
  // reported.
  options.silent = true;
  EXPECT_EQ(Run(), kExitNoServerList);
  EXPECT_EQ(frontEnd.notices, std::vector<Notice>{Notice::NoServerList});
  EXPECT_EQ(server.CountRequests("/versions.txt"), 0);
}

TEST_F(StartupTest, UnreachableServersAreReportedAndNothingIsWritten) {
  software.Write("Ondaleo.ini", kIni);
  // Both entries lead to the same closed port, and the path makes them two different addresses.
  // Two failures still give a single notice.
  ListServers({deadServer, deadServer + "/x"});
  options.silent = true;
  EXPECT_EQ(Run(), kExitUnreachable);
  EXPECT_EQ(frontEnd.notices, std::vector<Notice>{Notice::Unreachable});
  EXPECT_EQ(software.Read("Ondaleo.ini"), kIni);
}

TEST_F(StartupTest, FailsOverToTheNextServer) {
  test::TempDir badTree;
  test::TestHttpServer bad{badTree.Path()};  // answers 404 for the manifest
  ListServers({bad.BaseUrl(), server.BaseUrl()});
  EXPECT_EQ(Run(), kExitCancelled);
  // An answer of 404 is final for that server: it is not asked again, unlike one that stalls.
  EXPECT_EQ(bad.CountRequests("/versions.txt"), 1);
  EXPECT_EQ(frontEnd.dialogServer, server.BaseUrl());
  // The check ran through the front end, which heard each server asked.
  EXPECT_EQ(frontEnd.checksShown, 1);
  EXPECT_EQ(frontEnd.asked, (std::vector<std::string>{bad.BaseUrl(), server.BaseUrl()}));
}

TEST_F(StartupTest, ACheckStoppedByTheUserEndsAsCancelledWithoutAWord) {
  software.Write("Ondaleo.ini", kIni);
  ListServers({server.BaseUrl()});
  frontEnd.stopAtOnce = true;
  EXPECT_EQ(Run(), kExitCancelled);
  EXPECT_TRUE(frontEnd.notices.empty());
  EXPECT_TRUE(frontEnd.dialogServer.empty());
  // The user's stop comes before any request, and it must not pass for a completed check: the
  // settings keep their old date.
  EXPECT_EQ(server.CountRequests("/versions.txt"), 0);
  EXPECT_EQ(software.Read("Ondaleo.ini"), kIni);
}

TEST_F(StartupTest, AStalledManifestIsGivenUpAfterTwoAttempts) {
  ListServers({server.BaseUrl()});
  // The server takes the request but does not complete its answer, so each attempt ends by its
  // time limit. With a single server listed, both attempts reach it and are counted there.
  server.SetBehaviour("/versions.txt", {.stall = true});
  EXPECT_EQ(Run(), kExitUnreachable);
  EXPECT_EQ(server.CountRequests("/versions.txt"), 2);
}

TEST_F(StartupTest, RequestsCarryTheUserAgentAndNoCacheHeaders) {
  software.Write("versions.txt", "[Version Soft]\r\nVersion=2.1\r\n");
  ListServers({server.BaseUrl()});
  Run();
  const auto requests = server.Requests();
  // ASSERT, because the lines below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix. The rest depends on the machine.
  EXPECT_TRUE(requests[0].userAgent.rfind("OVLUpdate/2.1 (Linux ", 0) == 0) << requests[0].userAgent;
  EXPECT_EQ(requests[0].userAgent.back(), ')');
  EXPECT_EQ(requests[0].headers.at("cache-control"), "no-cache");
  EXPECT_EQ(requests[0].headers.at("pragma"), "no-cache");
}

TEST_F(StartupTest, AnotherCopyInTheSameFolderGivesWay) {
  ListServers({server.BaseUrl()});
  // The lock is taken by this same process, and start-up must still find the folder busy. It stays
  // held to the end of the test, so the separate program started below meets it too.
  const auto held = platform::FolderLock::TryAcquire(software.Path());
  ASSERT_TRUE(held);
  EXPECT_EQ(Run(), kExitAlreadyRunning);
  EXPECT_EQ(server.CountRequests("/versions.txt"), 0);
  EXPECT_EQ(frontEnd.anotherCopy, std::vector<bool>{false}) << "told, its window not yet raised";

  // The program itself says why it gives way, on standard error.
  const auto second =
      test::RunProgram(test::BuiltProgram("ovlupdate"), {"--console", "--dir", software.Path()});
  EXPECT_EQ(second.status, kExitAlreadyRunning);
  EXPECT_EQ(second.err, "ovlupdate : Une autre copie d'OVL Update est déjà en cours.\n");
  EXPECT_EQ(second.out, "");
}

// The program itself, as a user or a script starts it.
TEST(OvlupdateProgram, ExitStatusesAndMessages) {
  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  tree.Write("versions.txt", kManifest);
  const std::string program = test::BuiltProgram("ovlupdate");

  // The folder is still empty, so the program stops at the missing server list. The files for the
  // later runs are added after this one.
  auto noList = test::RunProgram(program, {"--console", "--dir", software.Path()});
  EXPECT_EQ(noList.status, kExitNoServerList);
  // On standard error, on one line as it is no terminal, with the folder searched and the option that names
  // another.
  EXPECT_NE(noList.err.find("Problème : Impossible de trouver la liste des URL de mise à jour dans "
                            "URLs_update.txt.\nDossier examiné : " +
                            software.Path()),
            std::string::npos)
      << noList.err;
  EXPECT_NE(noList.err.find("--dir DOSSIER"), std::string::npos) << noList.err;
  EXPECT_EQ(noList.out, "");

  // Plain line feeds here, where the fixture writes CR LF: the list has to read with either.
  software.Write("URLs_update.txt", "[Liste des URLs d'update]\nURL0=" + server.BaseUrl() + "\n");
  software.Write("versions.txt", kManifest);
  auto silent = test::RunProgram(program, {"-silence", "--console", "--dir", software.Path()});
  EXPECT_EQ(silent.status, kExitOk);
  EXPECT_EQ(silent.out, "");
  // Same folder and same versions as the silent run, so the missing option alone accounts for the
  // message.
  auto told = test::RunProgram(program, {"--console", "--dir", software.Path()});
  EXPECT_EQ(told.status, kExitOk);
  EXPECT_NE(told.out.find("Information : Aucune mise à jour disponible pour l'instant."), std::string::npos);

  // A mistake is one line that says where the help is, not the whole help.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"}, {"--dir"}}) {
    const auto bad = test::RunProgram(program, args);
    EXPECT_EQ(bad.status, kExitUsage);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find("(voir ovlupdate --help)\n"), std::string::npos) << bad.err;
  }
  EXPECT_NE(test::RunProgram(program, {"--bogus"}).err.find("option inconnue : --bogus"), std::string::npos);
  const auto help = test::RunProgram(program, {"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_NE(help.out.find("--console"), std::string::npos);
}

TEST(OvlupdateProgram, AnUnreachableDisplayFallsBackToTheTerminal) {
  test::TempDir software;
  // These variables could direct the program to another display, so they are cleared and the dead
  // DISPLAY is the one left to try.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":97", 1);  // no X server there
  const auto result = test::RunProgram(test::BuiltProgram("ovlupdate"), {"--dir", software.Path()});
  // Restored before the checks, so that programs started by later tests do not inherit the dead
  // display.
  unsetenv("DISPLAY");
  // The status shows that start-up went on in the terminal as far as looking for the server list,
  // which this folder lacks.
  EXPECT_EQ(result.status, kExitNoServerList);
  EXPECT_NE(result.err.find("Problème : "), std::string::npos) << result.out << result.err;
}

TEST(OvlupdateProgram, EmptySelectionCancels) {
  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  tree.Write("versions.txt", kManifest);
  software.Write("URLs_update.txt", "[Liste des URLs d'update]\nURL0=" + server.BaseUrl() + "\n");
  // The input is a line with x, then an empty line. Together they must bring up both the error
  // about an empty selection, on standard error, and the final cancellation, on standard output.
  const auto result =
      test::RunProgram(test::BuiltProgram("ovlupdate"), {"--console", "--dir", software.Path()}, "x\n\n");
  EXPECT_EQ(result.status, kExitCancelled);
  EXPECT_NE(result.out.find("1. Ondaleo 2.2"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Version 2.2 - 25/03/10"), std::string::npos);
  EXPECT_NE(result.out.find("2. Liste des radios 45"), std::string::npos);
  EXPECT_NE(result.err.find("Erreur : Aucune mise à jour sélectionnée."), std::string::npos);
  EXPECT_NE(result.out.find("\nAnnulé.\n"), std::string::npos) << result.out;
  EXPECT_FALSE(software.Exists("Ondaleo.ini")) << "a cancelled dialog records nothing";
}

}  // namespace
}  // namespace ovl
