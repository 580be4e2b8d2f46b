#include "engine/update_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/text_utils.h"
#include "records/dates.h"
#include "records/profile_file.h"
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

class RecordingView : public RunView {
 public:
  void SetButtonCaption(const std::string& caption) override { captions.push_back(caption); }
  void ShowProgressArea(const std::string& label) override { serverLabel = label; }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void SetProgressRange(int low, int high) override { ranges.emplace_back(low, high); }
  void SetProgressPos(int pos) override { positions.push_back(pos); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  bool AskYesNo(const std::string&, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  void ShowNotice(Notice notice) override { notices.push_back(notice); }
  void ResetSelectionView() override { ++resets; }
  void EndDialog(bool finished) override { ended = finished ? 1 : 0; }

  bool answer = true;
  std::vector<std::string> captions, statuses, errors, questions;
  std::vector<std::pair<int, int>> ranges;
  std::vector<int> positions;
  std::vector<Notice> notices;
  std::string serverLabel;
  int resets = 0;
  int ended = -1;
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

    state.softwareDir = software.Path();
    state.htmlDir = software.Path() + "html/";
    state.serverUrls[0] = server.BaseUrl();
    state.serverCount = 1;
    state.userAgent = "OVLUpdate/2.1 (Linux 6.1)\r\n";
    state.softwareUpdateAvailable = true;
    state.radioListUpdateAvailable = true;
    state.remoteSoftware = {"2.2", "25/03/10", "Nouveaut\xE9s\nCorrections"};
    state.remoteRadioList = {"45", "01/02/10", "Radios"};
    state.timing.second = std::chrono::milliseconds(100);
    state.timing.attemptExtra = std::chrono::milliseconds(300);
    state.timing.transferStall = std::chrono::milliseconds(500);
  }

  // Clicks the button with the given check marks and lets the run go until it waits for the user again.
  void Run(bool first, bool second) {
    run.OnDownloadButton(first, second);
    run.Channel().Pump([&] { return !run.Waiting(); });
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
  SharedState state;
  RecordingView view;
  UpdateRun run{state, view};
};

std::string ReadGolden(const std::string& name) {
  return ReadWholeFile(std::string(OVL_TEST_DATA_DIR) + "/update_run/" + name);
}

TEST_F(UpdateRunTest, AFullUpdateLeavesTheFolderAsTheServerSays) {
  Run(true, true);
  ASSERT_EQ(run.State(), kComplete) << (view.errors.empty() ? "" : view.errors[0]);
  EXPECT_EQ(view.captions, (std::vector<std::string>{kCaptionWait, kCaptionFinish}));
  EXPECT_EQ(view.statuses.back(), "Termin\xE9.");
  EXPECT_EQ(view.serverLabel, "Serveur : " + server.BaseUrl().substr(7));
  EXPECT_TRUE(view.errors.empty());

  // Text files get CR LF; the page keeps the local spelling of RTL.htm.
  EXPECT_EQ(software.Read("html/europe1.htm"), "<html>\r\n<body>\r\n<font name=\"titre\">Europe 1</font>\r\n</body>\r\n</html>\r\n");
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
                                                 "/liste_radio/rtl.htm", "/soft/OVLUpdate.exe", "/soft/Ondaleo.exe",
                                                 "/soft/lisezmoi.txt"}));

  // The versions and the date are recorded.
  const std::string versions = software.Path() + "versions.txt";
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Version"), "2.2");
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Date"), "25/03/10");
  EXPECT_EQ(GetProfileString(versions, "Version Soft", "Comment"), "Nouveaut\xE9s\\nCorrections");
  EXPECT_EQ(GetProfileString(versions, "Version Liste Radio", "Version"), "45");
  EXPECT_EQ(GetProfileString(software.Path() + "Ondaleo.ini", "Ondaleo", "Derniere Update"),
            FormatSettingsDate(std::time(nullptr)));

  // Progress: the first batch's range and the per-file texts.
  EXPECT_EQ(view.ranges.front(), std::make_pair(0, 3));
  EXPECT_TRUE(std::find(view.statuses.begin(), view.statuses.end(), "T\xE9l\xE9" "chargement : Logiciel - 0ko (de 16ko)") !=
              view.statuses.end());

  // "Terminer" ends the dialog.
  run.OnDownloadButton(false, false);
  EXPECT_EQ(view.ended, 1);
}

TEST_F(UpdateRunTest, OnlyTheSoftwareItemStillRebuildsThePage) {
  Run(true, false);
  ASSERT_EQ(run.State(), kComplete);
  for (const std::string& path : RequestedFiles()) EXPECT_EQ(path.rfind("/soft/", 0), 0u) << path;
  EXPECT_TRUE(software.Exists("html/haut.htm"));
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Liste Radio", "Version"), "44");
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Version"), "2.2");
}

TEST_F(UpdateRunTest, NothingCheckedShowsTheNoticeAndStartsNothing) {
  Run(false, false);
  EXPECT_EQ(view.notices, std::vector<Notice>{Notice::NothingSelected});
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(run.ButtonCaption(), kCaptionDownload);
}

TEST_F(UpdateRunTest, ThePersonalListKeepsItsStationsAndAsksAboutNewOnes) {
  for (const bool answer : {true, false}) {
    software.Write("html/haut.htm", "<option value=\"fip.htm\">Fip</option>\r\n"
                                    "<!--<option value=\"RTL.htm\">RTL</option>-->\r\n");
    UpdateRun again(state, view);
    view.answer = answer;
    view.questions.clear();
    again.OnDownloadButton(false, true);
    again.Channel().Pump([&] { return !again.Waiting(); });
    ASSERT_EQ(again.State(), kComplete);
    ASSERT_EQ(view.questions.size(), 1u);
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
  Run(true, false);
  EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
  EXPECT_EQ(run.State(), kFailed);
  EXPECT_EQ(run.ButtonCaption(), kCaptionDownload);
  EXPECT_EQ(view.resets, 1);
  EXPECT_EQ(view.errors, (std::vector<std::string>{"Impossible de t\xE9l\xE9" "charger le fichier Ondaleo.exe\nRecommencez ult\xE8rieurement.",
                                                   kRunFailedText}));
  EXPECT_EQ(GetProfileString(software.Path() + "versions.txt", "Version Soft", "Version"), "2.1");
  EXPECT_EQ(software.Read("Ondaleo.ini"), "[Ondaleo]\r\nSkin=false\r\n");
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('x', 100)) << "the installed program is kept";
}

TEST_F(UpdateRunTest, AFileArrivingAtItsSixthAttemptIsInstalled) {
  server.SetBehaviour("/soft/Ondaleo.exe", {.failFirst = 5});
  Run(true, false);
  EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
  EXPECT_EQ(run.State(), kComplete);
  EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('m', 4096));
}

TEST_F(UpdateRunTest, CutStalledOrWrongBodiesAreNeverInstalled) {
  const std::vector<test::Behaviour> behaviours = {{.cutShort = true}, {.corrupt = true}, {.stall = true}};
  for (const auto& behaviour : behaviours) {
    server.SetBehaviour("/soft/Ondaleo.exe", behaviour);
    server.ClearRequests();
    UpdateRun again(state, view);
    again.OnDownloadButton(true, false);
    again.Channel().Pump([&] { return !again.Waiting(); });
    EXPECT_EQ(again.State(), kFailed);
    EXPECT_EQ(server.CountRequests("/soft/Ondaleo.exe"), 6);
    EXPECT_EQ(software.Read("Ondaleo.exe"), Binary('x', 100));
  }
}

TEST_F(UpdateRunTest, AStalledListingFailsTheRun) {
  server.SetBehaviour("/liste_radio/listfiles.php", {.stall = true});
  Run(false, true);
  EXPECT_EQ(run.State(), kFailed);
  EXPECT_EQ(server.CountRequests("/liste_radio/listfiles.php"), 2);
  ASSERT_EQ(view.errors.size(), 2u);
  EXPECT_EQ(view.errors[0], "Impossible de lister le r\xE9pertoire HTTP");
  EXPECT_EQ(view.errors[1], kRunFailedText);
}

TEST_F(UpdateRunTest, NamesThatLeaveTheirFolderAreNeverWritten) {
  server.SetBehaviour("/soft/listfiles.php",
                      {.body = "<li>../evil.txt | 12 || 0</li>\n<li>/etc/evil | 12 || 0</li>\n"
                               "<li>..\\evil.txt | 12 || 0</li>\n<li>lisezmoi.txt | 16 || ec6af574</li>\n"});
  Run(true, false);
  EXPECT_EQ(run.State(), kComplete);
  EXPECT_EQ(RequestedFiles(), std::vector<std::string>{"/soft/lisezmoi.txt"});
  EXPECT_FALSE(std::filesystem::exists(software.Path() + "../evil.txt"));
}

}  // namespace
}  // namespace ovl
