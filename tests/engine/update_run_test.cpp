#include "engine/update_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/text_utils.h"
#include "records/dates.h"
#include "records/profile_file.h"
#include "tests/support/sample_inputs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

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

class RecordingObserver : public RunObserver {
 public:
  void OnPhase(RunPhase phase) override { phases.push_back(phase); }
  void OnProgress(const Progress& progress) override { progresses.push_back(progress); }
  void OnStep(RunStep step) override { steps.push_back(step); }
  void OnError(const RunError& error) override { errors.push_back(error); }
  bool Ask(Question question) override {
    questions.push_back(question);
    return answer;
  }
  void ShowNotice(Notice notice) override { notices.push_back(notice); }

  bool answer = true;
  std::vector<RunPhase> phases;
  std::vector<Progress> progresses;
  std::vector<RunStep> steps;
  std::vector<RunError> errors;
  std::vector<Question> questions;
  std::vector<Notice> notices;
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
    UpdateRun run(inputs, view);
    run.Start(selection);
    run.Channel().Pump([&] { return !run.Waiting(); });
    return run.Phase();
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

TEST_F(UpdateRunTest, CutStalledOrWrongBodiesAreNeverInstalled) {
  const std::vector<test::Behaviour> behaviours = {{.cutShort = true}, {.corrupt = true}, {.stall = true}};
  for (const auto& behaviour : behaviours) {
    server.SetBehaviour("/soft/Ondaleo.exe", behaviour);
    server.ClearRequests();
    EXPECT_EQ(Run({.software = true}), RunPhase::Failed);
    EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
    EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('x', 100));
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

}  // namespace
}  // namespace ovl
