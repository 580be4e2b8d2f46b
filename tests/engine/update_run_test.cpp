#include "engine/update_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "base/log.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/durability.h"
#include "platform/install_room.h"
#include "records/dates.h"
#include "records/profile_file.h"
#include "records/signed_index.h"
#include "tests/support/sample_inputs.h"
#include "tests/support/sample_manifest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"
#include "tests/support/xvfb.h"

namespace ovl {
namespace {

std::string Station(const std::string& title) {
  return "<html>\n<body>\n<font name=\"titre\">" + title + "</font>\n</body>\n</html>\n";
}

// Bytes with zeros and no line structure, as a logo or a program is.
std::string Binary(char seed, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 3) bytes[i] = static_cast<char>(seed + i);
  return bytes;
}

// Takes a run's calls on the test's thread, as a front end would, and records them.
class RecordingObserver : public RunObserver {
 public:
  void OnPhase(RunPhase phase) override {
    phases.push_back(phase);
    phase_ = phase;
    if (phase == RunPhase::Finished || phase == RunPhase::Failed) settled_ = true;
  }
  void OnProgress(const Progress& progress) override { progresses.push_back(progress); }
  void OnStep(RunStep step) override { steps.push_back(step); }
  void OnError(const RunError& error, Seen seen) override {
    errors.push_back(error);
    seen();
  }
  void Ask(Question question, Answer reply) override {
    questions.push_back(question);
    if (onAsk) onAsk();
    if (holdAnswers) {
      heldAnswer = std::move(reply);
    } else {
      reply(answer);
    }
  }
  void ShowNotice(Notice notice) override {
    notices.push_back(notice);
    settled_ = true;
  }

  PostToFrontEnd Post() {
    return [this](std::function<void()> call) { calls_.Post(std::move(call)); };
  }
  // Takes the run's calls until `done()` holds.
  void TakeCallsUntil(const std::function<bool()>& done) { calls_.RunUntil(done); }
  // Takes the run's calls until it has finished, failed or refused the choice; says where it stands.
  RunPhase Settle() {
    calls_.RunUntil([&] { return settled_; });
    settled_ = false;
    return phase_;
  }

  bool answer = true;
  // The questions are not answered at once: their reply waits in heldAnswer.
  bool holdAnswers = false;
  Answer heldAnswer;
  std::function<void()> onAsk;
  std::vector<RunPhase> phases;
  std::vector<Progress> progresses;
  std::vector<RunStep> steps;
  std::vector<RunError> errors;
  std::vector<Question> questions;
  std::vector<Notice> notices;

 private:
  TaskQueue calls_;
  RunPhase phase_ = RunPhase::Choosing;
  bool settled_ = false;
};

class UpdateRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");  // no main program window: nothing is started
    // The server's tree.
    tree.Write("liste_radio/europe1.htm", Station("Europe 1"));
    tree.Write("liste_radio/fip.htm", Station("Fip"));
    tree.Write("liste_radio/rtl.htm", Station("RTL"));
    tree.Write("liste_radio/energie.htm", Station("\xC9nergie"));
    tree.Write("liste_radio/bienvenue.htm", "<html>Bienvenue</html>\n");
    tree.Write("liste_radio/haut.htm", "never requested");
    tree.Write("liste_radio/version.txt", "never requested");
    tree.Write("liste_radio/logo/fip.gif", Binary('f', 3000));
    tree.Write("liste_radio/logo/rtl.gif", Binary('r', 2500));
    tree.Write("soft/OVLUpdate.exe", Binary('o', 12000));
    tree.Write("soft/Ondaleo.exe", Binary('m', 4096));
    tree.Write("soft/lisezmoi.txt", "ligne 1\nligne 2\n");

    // The software folder: fip.htm and fip.gif are up to date, RTL.htm is an older page under another case.
    software.Write("html/fip.htm", Station("Fip"));
    software.Write("html/RTL.htm", Station("RTL ancien"));
    software.Write("html/logo/fip.gif", Binary('f', 3000));
    software.Write("Ondaleo.exe", Binary('x', 100));
    software.Write("versions.txt",
                   "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=old\r\n"
                   "[Version Liste Radio]\r\nVersion=44\r\nDate=01/01/10\r\nComment=old\r\n");
    software.Write("Ondaleo.ini", "[Ondaleo]\r\nSkin=false\r\n");

    inputs = test::SampleInputs(software.Path(), server.BaseUrl());
  }

  // Starts a run of the chosen items and lets it go until it waits for the user again.
  RunPhase Run(Selection selection) {
    UpdateRun run(inputs, view, view.Post());
    run.Start(selection);
    return view.Settle();
  }

  std::vector<std::string> RequestedFiles() const {
    std::vector<std::string> files;
    for (const auto& r : server.Requests()) {
      if (r.path.find("listfiles.php") == std::string::npos) files.push_back(r.path);
    }
    return files;
  }

  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  RunInputs inputs;
  RecordingObserver view;
};

std::string ReadGolden(const std::string& name) {
  return ReadWholeFile(std::string(OVL_TEST_DATA_DIR) + "/update_run/" + name);
}

TEST_F(UpdateRunTest, AFullUpdateLeavesTheFolderAsTheServerSays) {
  ASSERT_EQ(Run({true, true}), RunPhase::Finished) << (view.errors.empty() ? "" : view.errors[0].fileName);
  EXPECT_EQ(view.phases, (std::vector<RunPhase>{RunPhase::Running, RunPhase::Finished}));
  EXPECT_EQ(view.steps, std::vector<RunStep>{RunStep::BuildingRadioPage});
  EXPECT_TRUE(view.errors.empty());

  // Text files get CR LF; the page keeps the local spelling of RTL.htm.
  EXPECT_EQ(software.Read("html/europe1.htm"),
            "<html>\r\n<body>\r\n<font name=\"titre\">Europe 1</font>\r\n</body>\r\n</html>\r\n");
  EXPECT_EQ(software.Read("html/RTL.htm").find("RTL ancien"), std::string::npos);
  EXPECT_FALSE(software.Exists("html/rtl.htm"));
  EXPECT_EQ(software.Read("lisezmoi.txt"), "ligne 1\r\nligne 2\r\n");
  EXPECT_EQ(software.Read("html/logo/rtl.gif"), Binary('r', 2500));
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
  // The new update manager waits in the HTML folder.
  EXPECT_EQ(software.Read("html/fichier_tmp.tmp"), Binary('o', 12000));
  EXPECT_FALSE(software.Exists("OVLUpdate.exe"));
  EXPECT_FALSE(software.Exists("temp.tmp"));
  EXPECT_EQ(software.Read("html/haut.htm"), ReadGolden("haut.htm"));

  // Only what differs was fetched; version.txt and haut.htm never.
  std::vector<std::string> requested = RequestedFiles();
  std::sort(requested.begin(), requested.end());
  EXPECT_EQ(requested, (std::vector<std::string>{"/liste_radio/bienvenue.htm", "/liste_radio/energie.htm",
                                                 "/liste_radio/europe1.htm", "/liste_radio/logo/rtl.gif",
                                                 "/liste_radio/rtl.htm", "/soft/OVLUpdate.exe",
                                                 "/soft/Ondaleo.exe", "/soft/lisezmoi.txt"}));

  // The versions and the date are recorded.
  const std::string versions = software.Path() + "versions.txt";
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Version"), "2.2");
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Date"), "14/03/25");
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Comment"), "Nouveaut\xE9s\\nCorrections");
  EXPECT_EQ(GetProfileString(versions, "Version Liste Radio", "Version"), "2025.03");
  EXPECT_EQ(GetProfileString(software.Path() + "Ondaleo.ini", "Ondaleo", "Derniere Update"),
            FormatSettingsDate(std::time(nullptr)));

  // Progress: each file as it starts, then the batch once done, in numbers.
  const Progress& first = view.progresses.front();
  EXPECT_EQ(first.batch, Batch::Radios);
  EXPECT_EQ(first.fileIndex, 0);
  EXPECT_EQ(first.fileCount, 4);
  EXPECT_FALSE(first.BatchDone());
  const Progress& last = view.progresses.back();
  EXPECT_EQ(last.batch, Batch::Software);
  EXPECT_TRUE(last.BatchDone());
  EXPECT_EQ(last.fileIndex, 3);
  EXPECT_EQ(last.doneKo, 16);
  EXPECT_EQ(last.totalKo, 16);
}

// One count for the whole update: it starts at nothing, never goes back across the batches, keeps one total
// (the three folders are compared before the first download) and ends at that total.
TEST_F(UpdateRunTest, ProgressCountsTheWholeUpdateAcrossItsBatches) {
  ASSERT_EQ(Run({.software = true, .radioList = true}), RunPhase::Finished);
  ASSERT_FALSE(view.progresses.empty());
  std::int64_t batchTotals = 0;
  std::int64_t lastDone = 0;
  std::set<Batch> batches;
  for (const Progress& p : view.progresses) {
    EXPECT_EQ(p.runTotalBytes, view.progresses.front().runTotalBytes);
    EXPECT_GE(p.runDoneBytes, lastDone) << "the count goes back in batch " << static_cast<int>(p.batch);
    EXPECT_LE(p.runDoneBytes, p.runTotalBytes);
    lastDone = p.runDoneBytes;
    if (p.BatchDone() && batches.insert(p.batch).second) batchTotals += p.totalBytes;
  }
  EXPECT_EQ(batches.size(), 3u) << "Radios, Logos and Logiciel each reported";
  EXPECT_EQ(view.progresses.front().runDoneBytes, 0);
  EXPECT_EQ(view.progresses.front().runTotalBytes, batchTotals);
  EXPECT_EQ(view.progresses.back().runDoneBytes, batchTotals);
  // A run of a few kilobytes on this machine says no speed: too little to mean anything.
  EXPECT_FALSE(view.progresses.back().bytesPerSecond.has_value());
}

TEST_F(UpdateRunTest, OnlyTheSoftwareItemStillRebuildsThePage) {
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished);
  for (const std::string& path : RequestedFiles()) EXPECT_EQ(path.rfind("/soft/", 0), 0u) << path;
  EXPECT_TRUE(software.Exists("html/haut.htm"));
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Liste Radio", "Version"), "44");
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Version"), "2.2");
}

TEST_F(UpdateRunTest, NothingCheckedShowsTheNoticeAndStartsNothing) {
  EXPECT_EQ(Run({}), RunPhase::Choosing);
  inputs.offer.softwareNewer = false;
  EXPECT_EQ(Run({.software = true}), RunPhase::Choosing) << "an item that is not offered is not chosen";
  EXPECT_EQ(view.notices, (std::vector<Notice>{Notice::NothingSelected, Notice::NothingSelected}));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(view.phases.empty());
}

TEST_F(UpdateRunTest, ThePersonalListKeepsItsStationsAndAsksAboutNewOnes) {
  for (const bool answer : {true, false}) {
    software.Write("html/haut.htm",
                   "<option value=\"fip.htm\">Fip</option>\r\n"
                   "<!--<option value=\"RTL.htm\">RTL</option>-->\r\n");
    view.answer = answer;
    view.questions.clear();
    ASSERT_EQ(Run({.radioList = true}), RunPhase::Finished);
    EXPECT_EQ(view.questions, std::vector<Question>{Question::AddNewStationsToPersonalList});
    const std::string page = software.Read("html/haut.htm");
    EXPECT_NE(page.find("\r\n<option value=\"fip.htm\">Fip</option>"), std::string::npos);
    EXPECT_NE(page.find("<!--<option value=\"RTL.htm\">RTL</option>-->"), std::string::npos);
    const std::string newStation = "<option value=\"europe1.htm\">Europe 1</option>";
    EXPECT_EQ(page.find("<!--" + newStation) == std::string::npos, answer) << "answer " << answer;
    EXPECT_NE(page.find(newStation), std::string::npos);
  }
}

// The question comes as soon as the station pages are staged, and the rest downloads while it waits for its
// answer; the install step waits for it, and the answer still shapes the page.
TEST_F(UpdateRunTest, ThePersonalListQuestionComesWhileTheRestDownloads) {
  software.Write("html/haut.htm",
                 "<option value=\"fip.htm\">Fip</option>\r\n"
                 "<!--<option value=\"RTL.htm\">RTL</option>-->\r\n");
  const std::string oldPage = software.Read("html/haut.htm");
  bool checked = false;
  view.onAsk = [&] {
    checked = true;
    // In the order of the run's calls: right after the station pages' batch, before the logos' first file.
    ASSERT_FALSE(view.progresses.empty());
    EXPECT_EQ(view.progresses.back().batch, Batch::Radios);
    EXPECT_TRUE(view.progresses.back().BatchDone());
  };
  view.holdAnswers = true;
  UpdateRun run(inputs, view, view.Post());
  run.Start({true, true});
  view.TakeCallsUntil([&] {
    return !view.progresses.empty() && view.progresses.back().batch == Batch::Software &&
           view.progresses.back().BatchDone();
  });
  ASSERT_TRUE(checked);
  ASSERT_TRUE(view.heldAnswer);
  // Everything is downloaded, and the run waits for the answer with the installation untouched.
  EXPECT_EQ(RequestedFiles().size(), 8u);
  EXPECT_FALSE(software.Exists("html/europe1.htm"));
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('x', 100));
  EXPECT_EQ(software.Read("html/haut.htm"), oldPage);
  EXPECT_TRUE(view.steps.empty()) << "the install step has not begun";

  view.heldAnswer(false);
  ASSERT_EQ(view.Settle(), RunPhase::Finished);
  EXPECT_NE(software.Read("html/haut.htm").find("<!--<option value=\"europe1.htm\">"), std::string::npos);
}

// The question about new stations comes only when its answer changes something: with the radio list chosen
// and a station that the old page does not know.
TEST_F(UpdateRunTest, ThePersonalListQuestionComesOnlyWhenItsAnswerMatters) {
  const std::string knowsLocal =
      "<option value=\"fip.htm\">Fip</option>\r\n<!--<option value=\"rtl.htm\">RTL</option>-->\r\n";
  const std::string knowsAll = knowsLocal +
                               "<option value=\"europe1.htm\">Europe 1</option>\r\n"
                               "<!--<option value=\"energie.htm\">x</option>-->\r\n";
  const struct {
    Selection selection;
    std::string oldPage;
    bool asked;
  } cases[] = {
      {{.radioList = true}, knowsLocal, true},
      {{.radioList = true}, knowsAll, false},
      // Stations the old page does not know are in the folder (from the first run), but the software alone
      // brings none.
      {{.software = true}, knowsLocal, false},
      {{.software = true, .radioList = true}, knowsAll, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldPage + (c.selection.radioList ? " radio list" : " software only"));
    software.Write("versions.txt",
                   "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=old\r\n"
                   "[Version Liste Radio]\r\nVersion=44\r\nDate=01/01/10\r\nComment=old\r\n");
    software.Write("html/haut.htm", c.oldPage);
    view.questions.clear();
    ASSERT_EQ(Run(c.selection), RunPhase::Finished);
    EXPECT_EQ(view.questions.size(), c.asked ? 1u : 0u);
    // A known hidden station stays hidden either way.
    EXPECT_NE(software.Read("html/haut.htm").find("<!--<option value=\"RTL.htm\">"), std::string::npos);
  }
}

TEST_F(UpdateRunTest, AFileFailingSixTimesEndsTheRunAndRecordsNothing) {
  server.SetBehaviour("/soft/Ondaleo.exe", {.status = 500});
  EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
  EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
  EXPECT_EQ(view.phases, (std::vector<RunPhase>{RunPhase::Running, RunPhase::Failed}));
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].kind, RunErrorKind::FileFailed);
  EXPECT_EQ(view.errors[0].fileName, "Ondaleo.exe");
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Version"), "2.1");
  EXPECT_EQ(software.Read("Ondaleo.ini"), "[Ondaleo]\r\nSkin=false\r\n");
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('x', 100)) << "the installed program is kept";
}

TEST_F(UpdateRunTest, AFileArrivingAtItsSixthAttemptIsInstalled) {
  server.SetBehaviour("/soft/Ondaleo.exe", {.failFirst = 5});
  EXPECT_EQ(Run({.software = true}), RunPhase::Finished);
  EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
}

// A cut transfer is continued where it stopped, not fetched again from its start.
TEST_F(UpdateRunTest, AFileCutShortIsContinuedByTheNextAttempt) {
  server.SetBehaviour("/soft/Ondaleo.exe", {.cutFirst = 1});
  EXPECT_EQ(Run({.software = true}), RunPhase::Finished);
  std::vector<std::string> ranges;
  for (const test::RecordedRequest& request : server.Requests()) {
    if (request.path != "/soft/Ondaleo.exe") continue;
    const auto range = request.headers.find("range");
    ranges.push_back(range == request.headers.end() ? "none" : range->second);
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"none", "bytes=2048-"}));
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
}

// The ranges asked for a file, in order ("none" for a whole file).
std::vector<std::string> RangesOf(const test::TestHttpServer& server, const std::string& path) {
  std::vector<std::string> ranges;
  for (const test::RecordedRequest& request : server.Requests()) {
    if (request.path != path) continue;
    const auto range = request.headers.find("range");
    ranges.push_back(range == request.headers.end() ? "none" : range->second);
  }
  return ranges;
}

// A run started again from the same dialog after a failure continues the partial download it finds, and
// only that: an offset the previous run's last attempt held is no longer worth anything once its bytes are
// gone.
TEST_F(UpdateRunTest, ARunStartedAgainAsksOnlyForTheBytesItStillHolds) {
  const struct {
    const char* what;
    bool partialRemoved;
    std::vector<std::string> ranges;
  } cases[] = {
      {"partial kept", false, {"bytes=2048-"}},
      {"partial gone", true, {"none"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(software.Path() + kStagingFolder);
    server.SetBehaviour("/soft/Ondaleo.exe", {.cutShort = true});
    UpdateRun run(inputs, view, view.Post());
    run.Start({.software = true});
    ASSERT_EQ(view.Settle(), RunPhase::Failed);

    if (c.partialRemoved) {
      std::filesystem::remove_all(software.Path() + kStagingFolder);
    }
    server.SetBehaviour("/soft/Ondaleo.exe", {});
    server.ClearRequests();
    run.Start({.software = true});
    EXPECT_EQ(view.Settle(), RunPhase::Finished);
    EXPECT_EQ(RangesOf(server, "/soft/Ondaleo.exe"), c.ranges);
    EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
    // What the failed run had staged whole is taken again only when the staging folder went.
    EXPECT_EQ(server.CountRequests("/soft/OVLUpdate.exe"), c.partialRemoved ? 1 : 0);
    software.Write("Ondaleo.exe", Binary('x', 100));
    software.Write("versions.txt",
                   "[Version Soft]\r\nVersion=2.1\r\nDate=01/01/10\r\nComment=old\r\n"
                   "[Version Liste Radio]\r\nVersion=44\r\nDate=01/01/10\r\nComment=old\r\n");
  }
}

// Every file of a folder's regular files, by path below it.
std::map<std::string, std::string> FilesBelow(const std::string& folder, const std::string& skipped) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().string().substr(folder.size());
    if (!entry.is_regular_file() || relative.rfind(skipped, 0) == 0) continue;
    files[relative] = ReadWholeFile(entry.path().string());
  }
  return files;
}

// A staged file of another publication is never installed: a run for a new one fetches every file again.
TEST_F(UpdateRunTest, StagedFilesOfAnotherPublicationAreDiscarded) {
  tree.Write("soft/zz.dat", Binary('z', 100));  // listed last
  server.SetBehaviour("/soft/zz.dat", {.status = 500});
  ASSERT_EQ(Run({.software = true}), RunPhase::Failed);
  ASSERT_EQ(server.CountRequests("/soft/lisezmoi.txt"), 1);

  tree.Write("soft/lisezmoi.txt", "ligne 3\n");
  inputs.offer.software.date = "15/03/25";
  server.SetBehaviour("/soft/zz.dat", {});
  server.ClearRequests();
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished);
  EXPECT_EQ(server.CountRequests("/soft/lisezmoi.txt"), 1);
  EXPECT_EQ(server.CountRequests("/soft/OVLUpdate.exe"), 1);
  EXPECT_EQ(software.Read("lisezmoi.txt"), "ligne 3\r\n");
  EXPECT_FALSE(software.Exists(kStagingFolder)) << "an install leaves no staged file";
}

// A staged file is checked again before it is installed: one changed on disk since is fetched again.
TEST_F(UpdateRunTest, AStagedFileChangedOnDiskIsFetchedAgain) {
  tree.Write("soft/zz.dat", Binary('z', 100));  // listed last
  server.SetBehaviour("/soft/zz.dat", {.status = 500});
  ASSERT_EQ(Run({.software = true}), RunPhase::Failed);
  // Text staged with its CR LF line ends, then spoilt: the same length, other bytes.
  const std::string staged = std::string(kStagingFolder) + "soft/lisezmoi.txt";
  ASSERT_EQ(software.Read(staged), "ligne 1\r\nligne 2\r\n");
  software.Write(staged, "ligne 1\r\nligne 3\r\n");
  server.SetBehaviour("/soft/zz.dat", {});
  server.ClearRequests();
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished);
  EXPECT_EQ(server.CountRequests("/soft/lisezmoi.txt"), 1);
  EXPECT_EQ(server.CountRequests("/soft/OVLUpdate.exe"), 0) << "a good staged file is kept";
  EXPECT_EQ(software.Read("lisezmoi.txt"), "ligne 1\r\nligne 2\r\n");
}

TEST_F(UpdateRunTest, CutStalledOrWrongBodiesAreNeverInstalled) {
  const std::vector<test::Behaviour> behaviours = {{.cutShort = true}, {.corrupt = true}, {.stall = true}};
  for (const auto& behaviour : behaviours) {
    server.SetBehaviour("/soft/Ondaleo.exe", behaviour);
    server.ClearRequests();
    EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
    EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
    EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('x', 100));
    EXPECT_FALSE(software.Exists("temp.tmp")) << "a failed run leaves no partial download";
  }
}

TEST_F(UpdateRunTest, AStalledListingFailsTheRun) {
  server.SetBehaviour("/liste_radio/listfiles.php", {.stall = true});
  EXPECT_EQ(Run({.radioList = true}), RunPhase::Failed);
  EXPECT_EQ(server.CountRequests("/liste_radio/listfiles.php"), 2);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].kind, RunErrorKind::ListingFailed);
}

TEST_F(UpdateRunTest, NamesThatLeaveTheirFolderAreNeverWritten) {
  server.SetBehaviour("/soft/listfiles.php",
                      {.body = "<li>../evil.txt | 12 || 0</li>\n<li>/etc/evil | 12 || 0</li>\n"
                               "<li>..\\evil.txt | 12 || 0</li>\n<li>lisezmoi.txt | 16 || ec6af574</li>\n"});
  EXPECT_EQ(Run({.software = true}), RunPhase::Finished);
  EXPECT_EQ(RequestedFiles(), std::vector<std::string>{"/soft/lisezmoi.txt"});
  EXPECT_FALSE(std::filesystem::exists(software.Path() + "../evil.txt"));
}

std::string VersionOf(const test::TempDir& software, const char* section) {
  return GetProfileString(software.Path() + "versions.txt", section, "Version");
}

// A listing that was not received says nothing about the folder: the run fails as for a listing that timed
// out, and records nothing.
TEST_F(UpdateRunTest, AListingNotReceivedFailsTheRun) {
  const std::vector<test::Behaviour> behaviours = {{.status = 503}, {.status = 404}, {.cutShort = true}};
  for (const auto& behaviour : behaviours) {
    server.SetBehaviour("/soft/listfiles.php", behaviour);
    view.errors.clear();
    EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].kind, RunErrorKind::ListingFailed);
    EXPECT_EQ(VersionOf(software, "Version Soft"), "2.1");
    EXPECT_EQ(software.Read("Ondaleo.ini"), "[Ondaleo]\r\nSkin=false\r\n");
    EXPECT_TRUE(RequestedFiles().empty());
  }
  // An answer without entries is an empty folder: nothing to fetch, the update is complete.
  server.SetBehaviour("/soft/listfiles.php", {.body = "<p>vide</p>"});
  EXPECT_EQ(Run({.software = true}), RunPhase::Finished);
  EXPECT_EQ(VersionOf(software, "Version Soft"), "2.2");
}

TEST_F(UpdateRunTest, TheUpdatersOwnFilesAreNeverTakenFromAListing) {
  for (const char* name : {"versions.txt", "ONDALEO.INI", "temp.tmp"})
    tree.Write(std::string("soft/") + name, "[Ondaleo]\r\nPath HTML=/tmp/elsewhere/\r\n");
  tree.Write("liste_radio/ovlupdate.exe", Binary('e', 500));
  tree.Write("liste_radio/fichier_tmp.tmp", Binary('e', 500));
  ASSERT_EQ(Run({true, true}), RunPhase::Finished);
  for (const std::string& path : RequestedFiles()) {
    EXPECT_EQ(path.find("versions.txt"), std::string::npos) << path;
    EXPECT_EQ(LowerAscii(path).find("ondaleo.ini"), std::string::npos) << path;
    EXPECT_EQ(path.find(".tmp"), std::string::npos) << path;
    EXPECT_EQ(path.find("/liste_radio/ovlupdate.exe"), std::string::npos) << path;
  }
  EXPECT_EQ(VersionOf(software, "Version Soft"), "2.2");
  EXPECT_EQ(software.Read("Ondaleo.ini").find("Path HTML"), std::string::npos);
  EXPECT_EQ(software.Read("html/fichier_tmp.tmp"), Binary('o', 12000)) << "the software's own update manager";
  EXPECT_FALSE(software.Exists("html/ovlupdate.exe"));
}

// The files are in place but the record of it could not be written: that is no success.
TEST_F(UpdateRunTest, VersionsThatCannotBeRecordedFailTheRun) {
  for (const char* file : {"versions.txt", "Ondaleo.ini"}) {
    SCOPED_TRACE(file);
    const std::string before = software.Read(file);
    ASSERT_EQ(chmod((software.Path() + file).c_str(), 0444), 0);
    view.errors.clear();
    view.phases.clear();
    EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
    EXPECT_EQ(view.phases, (std::vector<RunPhase>{RunPhase::Running, RunPhase::Failed}));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].kind, RunErrorKind::VersionsNotRecorded);
    EXPECT_EQ(software.Read(file), before);
    EXPECT_EQ(VersionOf(software, "Version Soft"), "2.1");
    ASSERT_EQ(chmod((software.Path() + file).c_str(), 0644), 0);
  }
}

// A manifest value cannot add lines to the versions record.
TEST_F(UpdateRunTest, ManifestValuesNeverBreakTheVersionsRecordsLines) {
  inputs.offer.software = {"2.2\r\n[Version Soft]\r\nVersion=9", "14/03/25\r", "a\r\nb\nc"};
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished);
  // Three keys under each of the two sections, and no line of any other kind.
  const std::string versions = software.Read("versions.txt");
  std::istringstream lines(versions);
  std::vector<std::string> sections;
  int keys = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind('[', 0) == 0) {
      sections.push_back(line);
    } else {
      EXPECT_TRUE(line.rfind("Version=", 0) == 0 || line.rfind("Date=", 0) == 0 ||
                  line.rfind("Comment=", 0) == 0)
          << line;
      ++keys;
    }
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"[Version Soft]\r", "[Version Liste Radio]\r"})) << versions;
  EXPECT_EQ(keys, 6) << versions;
  EXPECT_EQ(VersionOf(software, "Version Soft"), "2.2\\n[Version Soft]\\nVersion=9");
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Date"), "14/03/25");
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Comment"), "a\\nb\\nc");
}

// A listed size or checksum that checks nothing fails the run before anything of the batch is fetched.
TEST_F(UpdateRunTest, AnEntryThatCannotBeVerifiedFailsTheRunUnfetched) {
  for (const char* entry : {"<li>lisezmoi.txt | 16 || zz</li>", "<li>lisezmoi.txt | -1 || ec6af574</li>",
                            "<li>lisezmoi.txt | beaucoup || ec6af574</li>"}) {
    server.SetBehaviour("/soft/listfiles.php",
                        {.body = std::string("<li>Ondaleo.exe | 4096 || 1</li>") + entry});
    server.ClearRequests();
    view.errors.clear();
    EXPECT_EQ(Run({.software = true}), RunPhase::Failed) << entry;
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].kind, RunErrorKind::FileFailed);
    EXPECT_EQ(view.errors[0].fileName, "lisezmoi.txt");
    EXPECT_TRUE(RequestedFiles().empty()) << entry;
    EXPECT_EQ(VersionOf(software, "Version Soft"), "2.1");
  }
}

// With its checksum verified, a file of a few bytes is as good as any other.
TEST_F(UpdateRunTest, AVeryShortFileIsInstalled) {
  tree.Write("soft/a.txt", "ok\n");
  tree.Write("soft/vide.dat", "");
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished)
      << (view.errors.empty() ? "" : view.errors[0].fileName);
  EXPECT_EQ(software.Read("a.txt"), "ok\r\n");
  EXPECT_TRUE(software.Exists("vide.dat"));
  EXPECT_EQ(software.Read("vide.dat"), "");
}

TEST_F(UpdateRunTest, StaleTemporaryFilesOfKilledRunsAreRemovedAtTheStart) {
  software.Write(".ovlupdate-tmp.versions.txt.AbC123", "left by a kill");
  software.Write("html/.ovlupdate-tmp.haut.htm.xYz789", "left by a kill");
  software.Write("html/logo/.ovlupdate-tmp.fip.gif.123456", "left by a kill");
  software.Write("temp.tmp", "a partial download");
  software.Write(".hidden", "the user's");
  software.Write("html/.notes.backup1", "the user's: not of the pattern");
  software.Write(".git.config", "the user's, shaped like the earlier temporary files");
  software.Write("html/.mes_radios.backup", "the user's");
  server.SetBehaviour("/liste_radio/listfiles.php", {.status = 500});
  EXPECT_EQ(Run({.radioList = true}), RunPhase::Failed);
  EXPECT_FALSE(software.Exists(".ovlupdate-tmp.versions.txt.AbC123"));
  EXPECT_FALSE(software.Exists("html/.ovlupdate-tmp.haut.htm.xYz789"));
  EXPECT_FALSE(software.Exists("html/logo/.ovlupdate-tmp.fip.gif.123456"));
  EXPECT_TRUE(software.Exists(".git.config"));
  EXPECT_TRUE(software.Exists("html/.mes_radios.backup"));
  EXPECT_FALSE(software.Exists("temp.tmp"));
  EXPECT_EQ(software.Read(".hidden"), "the user's");
  EXPECT_TRUE(software.Exists("html/.notes.backup1"));
}

// A server that is a local folder: names are opened as they are, never percent-encoded.
TEST_F(UpdateRunTest, ALocalFolderServerDeliversNamesThatURLsWouldEscape) {
  tree.Write("liste_radio/ma radio%20.htm", Station("Ma radio"));
  for (const char* folder : {"liste_radio/", "liste_radio/logo/", "soft/"}) {
    tree.Write(std::string(folder) + "listfiles.php", test::MakeListing(tree.Path() + folder));
  }
  inputs.offer.serverUrl = tree.Path().substr(0, tree.Path().size() - 1);
  ASSERT_EQ(Run({true, true}), RunPhase::Finished) << (view.errors.empty() ? "" : view.errors[0].fileName);
  EXPECT_EQ(software.Read("html/ma radio%20.htm"),
            "<html>\r\n<body>\r\n<font name=\"titre\">Ma radio</font>\r\n</body>\r\n</html>\r\n");
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
}

// The user's links within a folder lead to the files the main program reads: written through. A link out of
// its folder is replaced itself, and the file it led to is left alone. A file the user made read-only is not
// replaced, and the run says which one.
TEST_F(UpdateRunTest, LinksAreWrittenThroughAndReadOnlyFilesKept) {
  const std::string real = software.Write("profil/Ondaleo.ini", "[Ondaleo]\r\nSkin=false\r\n");
  std::filesystem::remove(software.Path() + "Ondaleo.ini");
  ASSERT_EQ(symlink(real.c_str(), (software.Path() + "Ondaleo.ini").c_str()), 0);
  const std::string realPage = software.Write("pages/fip.htm", Station("Fip ancien"));
  std::filesystem::remove(software.Path() + "html/fip.htm");
  ASSERT_EQ(symlink(realPage.c_str(), (software.Path() + "html/fip.htm").c_str()), 0);
  ASSERT_EQ(Run({true, true}), RunPhase::Finished);
  EXPECT_NE(software.Read("profil/Ondaleo.ini").find("Derniere Update="), std::string::npos);
  EXPECT_EQ(software.Read("html/fip.htm"),
            "<html>\r\n<body>\r\n<font name=\"titre\">Fip</font>\r\n</body>\r\n</html>\r\n");
  EXPECT_EQ(software.Read("pages/fip.htm"), Station("Fip ancien")) << "outside html/: never written";
  EXPECT_TRUE(std::filesystem::is_symlink(software.Path() + "Ondaleo.ini"));
  EXPECT_FALSE(std::filesystem::is_symlink(software.Path() + "html/fip.htm"));

  inputs.offer.software.date = "15/03/25";
  tree.Write("soft/Ondaleo.exe", Binary('n', 4096));
  ASSERT_EQ(chmod((software.Path() + "Ondaleo.exe").c_str(), 0555), 0);
  view.errors.clear();
  EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].kind, RunErrorKind::InstallFailed);
  EXPECT_EQ(view.errors[0].fileName, "Ondaleo.exe");
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Date"), "14/03/25");
}

// Sizes past what an int holds keep the progress in range.
// The bytes to fetch are compared with the free space before anything is fetched; the sums hold sizes far
// beyond 32 bits.
TEST_F(UpdateRunTest, TooLittleRoomFailsTheRunBeforeAnyFetch) {
  server.SetBehaviour("/soft/listfiles.php",
                      {.body = "<li>a.bin | 2147483647000 || 1</li><li>b.bin | 2147483647000 || 1</li>"});
  const std::optional<std::uint64_t> free = platform::FreeBytes(software.Path());
  ASSERT_TRUE(free);
  if (*free >= 4294967294000u) GTEST_SKIP() << "this disk has room for 4 TB";
  EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].kind, RunErrorKind::NotEnoughRoom);
  EXPECT_EQ(view.errors[0].neededBytes, 4294967294000u);
  // The disk is shared: its free space moves a little between the two readings.
  EXPECT_NEAR(static_cast<double>(view.errors[0].availableBytes), static_cast<double>(*free),
              static_cast<double>(*free) * 0.05);
  EXPECT_TRUE(view.errors[0].installationUnchanged);
  EXPECT_TRUE(RequestedFiles().empty());
  EXPECT_TRUE(view.progresses.empty());
  EXPECT_EQ(VersionOf(software, "Version Soft"), "2.1");
}

// The server stops answering in the middle of the run: the next server of the list that offers the same
// publication takes over and what was staged stays; one that offers another publication is passed over.
TEST_F(UpdateRunTest, AServerThatStopsAnsweringIsReplacedByOneOfTheSamePublication) {
  tree.Write("versions.txt", test::Manifest("14/03/25", "16/03/25"));
  test::TempDir otherTree;
  for (const char* file : {"soft/OVLUpdate.exe", "soft/Ondaleo.exe", "soft/lisezmoi.txt"}) {
    otherTree.Write(file, tree.Read(file));
  }
  otherTree.Write("versions.txt", test::Manifest("21/03/25", "16/03/25"));
  test::TestHttpServer same{tree.Path()};
  test::TestHttpServer other{otherTree.Path()};
  const std::optional<Offer> offer = CheckServer(software.Path(), server.BaseUrl(), inputs.access);
  ASSERT_TRUE(offer && offer->AnythingNew());
  inputs.offer = *offer;
  inputs.otherServers = {other.BaseUrl(), same.BaseUrl()};
  server.SetBehaviour("/soft/lisezmoi.txt", {.status = 503});

  std::string logged;
  log::SetSink([&logged](const std::string& line) { logged += line + "\n"; });
  log::SetEnabled(true);
  const RunPhase phase = Run({true, true});
  log::SetEnabled(false);
  log::SetSink({});
  ASSERT_EQ(phase, RunPhase::Finished) << logged;
  EXPECT_EQ(software.Read("lisezmoi.txt"), "ligne 1\r\nligne 2\r\n");
  EXPECT_EQ(VersionOf(software, "Version Soft"), "2.2");
  EXPECT_EQ(server.CountRequests("/soft/lisezmoi.txt"), 6);
  for (const test::RecordedRequest& request : other.Requests()) {
    EXPECT_EQ(request.path, "/versions.txt") << "nothing else is taken from another publication";
  }
  std::vector<std::string> fromSame;
  for (const test::RecordedRequest& request : same.Requests()) fromSame.push_back(request.path);
  EXPECT_EQ(fromSame, (std::vector<std::string>{"/versions.txt", "/soft/lisezmoi.txt"}))
      << "the files staged from the first server are kept";
  EXPECT_NE(logged.find("switching to " + same.BaseUrl()), std::string::npos) << logged;
}

// Installed files are renamed into place unflushed, after the journal that lets a kill be finished is on
// disk; one barrier makes them durable, and only then are the settings and the versions record written (each
// flushed on its own). A power cut before the barrier leaves the old versions, so the next run compares and
// fetches again.
TEST_F(UpdateRunTest, TheVersionsAreRecordedOnlyAfterTheFilesBarrier) {
  using platform::DiskEvent;
  std::vector<std::pair<DiskEvent, std::string>> events;
  platform::SetDiskEventRecorder(
      [&events](DiskEvent event, const std::string& path) { events.emplace_back(event, path); });
  const RunPhase phase = Run({true, true});
  platform::SetDiskEventRecorder({});
  ASSERT_EQ(phase, RunPhase::Finished);

  const auto first = [&](DiskEvent event, const std::string& path) {
    const auto at = std::find(events.begin(), events.end(), std::make_pair(event, path));
    return at == events.end() ? -1 : static_cast<int>(at - events.begin());
  };
  const std::string staging = software.Path() + kStagingFolder;
  int firstPlaced = -1;
  int lastPlaced = -1;
  int placed = 0;
  for (int i = 0; i < static_cast<int>(events.size()); ++i) {
    if (events[i].first == DiskEvent::Placed && events[i].second.rfind(staging, 0) != 0) {
      if (firstPlaced < 0) firstPlaced = i;
      lastPlaced = i;
      ++placed;
    }
  }
  EXPECT_EQ(placed, 8) << "each fetched file, none flushed on its own";
  const int journal = first(DiskEvent::Flushed, staging + "journal");
  ASSERT_GE(journal, 0);
  EXPECT_LT(journal, firstPlaced) << "the journal is on disk before the first file is put in place";
  // The downloads are flushed once before the step (while the main program runs), and once more in it.
  int barrier = -1;
  for (int i = 0; i < static_cast<int>(events.size()); ++i) {
    if (events[i] == std::make_pair(DiskEvent::Barrier, software.Path())) barrier = i;
  }
  ASSERT_GE(first(DiskEvent::Barrier, software.Path()), 0);
  EXPECT_LT(first(DiskEvent::Barrier, software.Path()), journal) << "the downloads are on disk first";
  const int settings = first(DiskEvent::Flushed, software.Path() + "Ondaleo.ini");
  const int versions = first(DiskEvent::Flushed, software.Path() + "versions.txt");
  ASSERT_FALSE(events.empty());
  ASSERT_GE(barrier, 0);
  EXPECT_GE(first(DiskEvent::Barrier, software.Path() + "html/"), barrier);
  EXPECT_GE(first(DiskEvent::Barrier, software.Path() + "html/logo/"), barrier);
  EXPECT_LT(lastPlaced, barrier) << "every installed file is covered by the barrier";
  EXPECT_GT(settings, barrier);
  EXPECT_GT(versions, settings);
  EXPECT_EQ(events.back(), std::make_pair(DiskEvent::Flushed, software.Path() + "versions.txt"))
      << "the versions record is the last write";

  // A run that fails on a file makes no barrier and records nothing.
  events.clear();
  inputs.offer.software.date = "15/03/25";
  tree.Write("soft/lisezmoi.txt", "ligne 3\n");
  server.SetBehaviour("/soft/lisezmoi.txt", {.status = 500});
  platform::SetDiskEventRecorder(
      [&events](DiskEvent event, const std::string& path) { events.emplace_back(event, path); });
  const RunPhase failed = Run({.software = true});
  platform::SetDiskEventRecorder({});
  EXPECT_EQ(failed, RunPhase::Failed);
  for (const auto& [event, path] : events) {
    EXPECT_NE(event, DiskEvent::Barrier) << path;
    EXPECT_NE(path, software.Path() + "versions.txt");
  }
}

// The bytes of a file move the progress while it arrives, throttled, between its start and the next file.
TEST_F(UpdateRunTest, ProgressMovesWithTheBytesOfTheFileUnderWay) {
  tree.Write("soft/lent.bin", Binary('l', 1100));
  server.SetBehaviour("/soft/lent.bin", {.drip = std::chrono::milliseconds(1)});
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished);

  const std::int64_t total = 12000 + 4096 + 16 + 1100;
  const auto start = std::find_if(view.progresses.begin(), view.progresses.end(), [](const Progress& p) {
    return p.kind == Progress::Kind::FileStarted && p.fileName == "lent.bin";
  });
  ASSERT_NE(start, view.progresses.end());
  std::vector<Progress> during;
  for (auto it = start + 1; it != view.progresses.end() && it->kind == Progress::Kind::Receiving; ++it) {
    during.push_back(*it);
  }
  ASSERT_FALSE(during.empty()) << "a file of more than a second reports its bytes";
  std::int64_t lastBytes = start->doneBytes;
  bool koMoved = false;
  for (const Progress& p : during) {
    EXPECT_EQ(p.fileName, "lent.bin");
    EXPECT_EQ(p.fileIndex, start->fileIndex);
    EXPECT_FALSE(p.StartsFile()) << "starts no file: front ends keying on file starts show no new line";
    EXPECT_EQ(p.totalBytes, total);
    EXPECT_GE(p.doneBytes, lastBytes);
    EXPECT_LE(p.doneBytes, start->doneBytes + 1100);
    EXPECT_EQ(p.doneKo, start->doneKo + (p.doneBytes - start->doneBytes) / 1000);
    koMoved = koMoved || p.doneKo > start->doneKo;
    lastBytes = p.doneBytes;
  }
  EXPECT_GT(lastBytes, start->doneBytes);
  EXPECT_TRUE(koMoved) << "the ko of the file under way count";
  const Progress& last = view.progresses.back();
  EXPECT_EQ(last.kind, Progress::Kind::BatchDone);
  EXPECT_EQ(last.doneBytes, total);
  EXPECT_EQ(last.totalBytes, total);
}

// The lines the main program's stand-in wrote, once `count` of them are there (or after 20 s).
std::vector<std::string> StartedLines(const test::TempDir& software, std::size_t count) {
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::istringstream text(software.Exists("started.log") ? software.Read("started.log") : "");
    lines.clear();
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The server stops answering in the middle of a file: the failed run leaves every installed file, the page
// and the records byte for byte as they were, and never stopped the main program. The next run fetches only
// the missing bytes, stops the main program for the install alone and starts the new one.
TEST_F(UpdateRunTest, AFailedRunChangesNothingAndTheNextOneFetchesOnlyWhatIsMissing) {
  if (!test::XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  test::XvfbDisplay display;
  ASSERT_TRUE(display.Ready());
  test::TestWindow window("Ondaleo", "OVLClass");
  ASSERT_TRUE(window.Open());
  const std::string log = software.Path() + "started.log";
  software.Write("Ondaleo.exe", "#!/bin/sh\necho \"old $*\" >> '" + log + "'\n");
  ASSERT_EQ(chmod((software.Path() + "Ondaleo.exe").c_str(), 0755), 0);
  tree.Write("soft/Ondaleo.exe", "#!/bin/sh\necho \"new $*\" >> '" + log + "'\n");
  software.Write("html/haut.htm", "<option value=\"fip.htm\">Fip</option>\r\n");
  tree.Write("soft/zz.pak", Binary('p', 200000));  // the largest, listed last
  const auto before = FilesBelow(software.Path(), kStagingFolder);

  server.SetBehaviour("/soft/zz.pak", {.cutShort = true});
  ASSERT_EQ(Run({true, true}), RunPhase::Failed);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].fileName, "zz.pak");
  EXPECT_EQ(FilesBelow(software.Path(), kStagingFolder), before);
  EXPECT_FALSE(software.Exists("started.log")) << "the main program was stopped";

  server.SetBehaviour("/soft/zz.pak", {});
  server.ClearRequests();
  ASSERT_EQ(Run({true, true}), RunPhase::Finished);
  EXPECT_EQ(RequestedFiles(), std::vector<std::string>{"/soft/zz.pak"});
  const std::vector<std::string> ranges = RangesOf(server, "/soft/zz.pak");
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].rfind("bytes=", 0), 0u) << ranges[0];
  EXPECT_NE(ranges[0], "bytes=0-");
  EXPECT_EQ(software.Read("zz.pak"), Binary('p', 200000));
  EXPECT_EQ(software.Read("html/fichier_tmp.tmp"), Binary('o', 12000));
  EXPECT_EQ(software.Read("html/haut.htm"), ReadGolden("haut.htm"));
  EXPECT_EQ(VersionOf(software, "Version Soft"), "2.2");
  // The stop and the start run side by side: their lines may come in either order. The stand-in is a shell
  // script, which the shell opens again by its name after the start: when the install step has renamed the
  // new one into place by then, the stop request is written by the new script. The order of the stop and
  // the step is the log's to show (TerminalRunTest); here, one stop and the new program started.
  std::vector<std::string> started = StartedLines(software, 2);
  std::sort(started.begin(), started.end());
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], "new ");
  EXPECT_TRUE(started[1] == "old -stop" || started[1] == "new -stop") << started[1];
}

// The index of the tree as it is now, as its publisher would sign it.
SignedIndex IndexOf(const test::TempDir& tree) {
  SignedIndex index;
  for (const char* folder : kTreeFolders) {
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path() + folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      const std::string bytes = tree.Read(folder + name);
      index.files.push_back({folder, name, bytes.size(), *Sha256Of(bytes)});
    }
  }
  return index;
}

// With a signed index, a body is installed only with the index's size and SHA-256, whatever the listing says
// of it (the test server lists the checksum of the bytes it serves). The update manager's own new copy
// included.
TEST_F(UpdateRunTest, WithASignedIndexOnlyTheSignedBytesAreInstalled) {
  inputs.offer.index = IndexOf(tree);
  const struct {
    const char* what;
    std::string path;       // in the tree
    std::string served;     // what the server sends instead of the signed bytes
    std::string installed;  // where the file would go, in the software folder
    std::string logged;     // the cause on the log
  } cases[] = {
      {"shorter: the new update manager", "soft/OVLUpdate.exe", Binary('o', 11000), "html/fichier_tmp.tmp",
       "size 11000 instead of the signed 12000"},
      {"same size, other bytes", "soft/Ondaleo.exe", Binary('t', 4096), "Ondaleo.exe",
       "SHA-256 " + Sha256Hex(*Sha256Of(Binary('t', 4096))) + " instead of the signed " +
           Sha256Hex(*Sha256Of(Binary('m', 4096)))},
      {"longer: cut off at the signed size", "soft/lisezmoi.txt", "ligne 1\nligne 2\nligne 3\n",
       "lisezmoi.txt", "body larger than the listed 16 bytes"},
  };
  std::string logged;
  log::SetSink([&logged](const std::string& line) { logged += line + "\n"; });
  log::SetEnabled(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string signedBytes = tree.Read(c.path);
    const std::string before = software.Exists(c.installed) ? software.Read(c.installed) : "(none)";
    tree.Write(c.path, c.served);
    // Each case from nothing staged: a file of an earlier case would be taken from the staging folder.
    std::filesystem::remove_all(software.Path() + kStagingFolder);
    server.ClearRequests();
    view.errors.clear();
    logged.clear();
    EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
    EXPECT_EQ(server.CountRequests("/" + c.path), 6);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0].kind, RunErrorKind::FileNotAsSigned);
    EXPECT_EQ("soft/" + view.errors[0].fileName, c.path);
    EXPECT_EQ(software.Exists(c.installed) ? software.Read(c.installed) : "(none)", before);
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_EQ(VersionOf(software, "Version Soft"), "2.1");
    tree.Write(c.path, signedBytes);
  }
  log::SetEnabled(false);
  log::SetSink({});

  // A file that fails only for the network is said as before; then the signed bytes install.
  server.SetBehaviour("/soft/lisezmoi.txt", {.status = 500});
  view.errors.clear();
  EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0].kind, RunErrorKind::FileFailed);
  server.SetBehaviour("/soft/lisezmoi.txt", {});
  ASSERT_EQ(Run({.software = true}), RunPhase::Finished);
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
  EXPECT_EQ(software.Read("html/fichier_tmp.tmp"), Binary('o', 12000));
  EXPECT_EQ(software.Read("lisezmoi.txt"), "ligne 1\r\nligne 2\r\n");
}

}  // namespace
}  // namespace ovl
