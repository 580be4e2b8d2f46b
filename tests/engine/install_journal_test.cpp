#include "engine/install_journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/paths.h"
#include "engine/staging.h"
#include "platform/file_replace.h"
#include "records/dates.h"
#include "records/profile_file.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

InstallPlan SamplePlan(const std::string& softwareDir) {
  InstallPlan plan;
  plan.softwareDir = softwareDir;
  plan.htmlDir = softwareDir + "html/";
  plan.listenButton = true;
  plan.addNewStations = false;
  plan.updateTime = 1742000000;
  const std::string staged = softwareDir + kStagingFolder;
  plan.moves = {{staged + "soft/Ondaleo.exe", softwareDir + "Ondaleo.exe"},
                {staged + "soft/nouveau.dll", softwareDir + "nouveau.dll"},
                {staged + "liste_radio/fip.htm", softwareDir + "html/fip.htm"}};
  plan.versions = {{"Version Soft", {"2.2", "14/03/25", "Nouveaut\xE9s\\n12:3 ok"}}};
  return plan;
}

// Paths and values are taken back byte for byte, whatever they hold; a journal cut anywhere is no journal.
TEST(InstallJournal, ReadsBackWhatItWroteAndRefusesAnyCutText) {
  InstallPlan plan = SamplePlan("/tmp/un dossier:\n12:/");
  const std::string text = JournalText(plan);
  const std::optional<InstallPlan> read = ParseJournal(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->softwareDir, plan.softwareDir);
  EXPECT_EQ(read->htmlDir, plan.htmlDir);
  EXPECT_EQ(read->moves, plan.moves);
  EXPECT_TRUE(read->listenButton);
  EXPECT_FALSE(read->addNewStations);
  EXPECT_EQ(read->updateTime, plan.updateTime);
  ASSERT_EQ(read->versions.size(), 1u);
  EXPECT_EQ(read->versions[0].first, "Version Soft");
  EXPECT_EQ(read->versions[0].second.comment, plan.versions[0].second.comment);
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(ParseJournal(text.substr(0, length))) << "cut at " << length;
  }
  EXPECT_FALSE(ParseJournal(text + "x"));
}

// The step was killed after its first rename: the next start moves the rest, rebuilds the page, records the
// versions, and the staging folder goes.
TEST(InstallJournal, AnInterruptedStepIsFinishedAtTheNextStart) {
  test::TempDir software;
  const std::string dir = software.Path();
  software.Write("versions.txt", "[Version Soft]\r\nVersion=2.1\r\n");
  software.Write("Ondaleo.ini", "[Ondaleo]\r\n");
  software.Write("Ondaleo.exe", "new program");  // moved before the kill
  software.Write("nouveau.dll", "");
  std::filesystem::remove(dir + "nouveau.dll");
  software.Write(std::string(kStagingFolder) + "soft/nouveau.dll", "new library");
  software.Write(std::string(kStagingFolder) + "liste_radio/fip.htm", "<font name=\"titre\">Fip</font>");
  software.Write("html/haut.htm", "old page");
  const InstallPlan plan = SamplePlan(dir);
  software.Write(std::string(kStagingFolder) + "journal", JournalText(plan));

  EXPECT_TRUE(FinishInterruptedInstall(dir));
  EXPECT_EQ(software.Read("Ondaleo.exe"), "new program");
  EXPECT_EQ(software.Read("nouveau.dll"), "new library");
  EXPECT_EQ(software.Read("html/fip.htm"), "<font name=\"titre\">Fip</font>");
  EXPECT_NE(software.Read("html/haut.htm").find("value=\"fip.htm\">Fip<"), std::string::npos);
  EXPECT_EQ(GetProfileString(dir + "versions.txt", "Version Soft", "Version"), "2.2");
  EXPECT_EQ(GetProfileString(dir + "Ondaleo.ini", "Ondaleo", "Derniere Update"),
            FormatSettingsDate(plan.updateTime));
  EXPECT_FALSE(software.Exists(kStagingName));
  EXPECT_TRUE(FinishInterruptedInstall(dir)) << "nothing left to do";
}

// A removal of the staging folder cut short after its journal leaves the folder unmarked: the next start
// takes it away. A marked one holds what the next run of its publication continues, and stays.
TEST(InstallJournal, AStagingFolderLeftUnmarkedGoesAtTheNextStart) {
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "unmarked");
    test::TempDir software;
    const std::string dir = software.Path();
    StagingArea staging(dir);
    if (marked) {
      ASSERT_TRUE(staging.Open("publication 7"));
    } else {
      software.Write(std::string(kStagingFolder) + "soft/.keep", "");
      std::filesystem::remove(dir + kStagingFolder + "soft/.keep");
    }
    EXPECT_TRUE(FinishInterruptedInstall(dir));
    EXPECT_EQ(software.Exists(kStagingName), marked);
  }
}

// A file that cannot be put in place keeps the journal: the step is not over, and the next start tries again.
TEST(InstallJournal, AStepThatCannotBeFinishedKeepsItsJournal) {
  test::TempDir software;
  const std::string dir = software.Path();
  software.Write("versions.txt", "[Version Soft]\r\nVersion=2.1\r\n");
  software.Write(std::string(kStagingFolder) + "soft/Ondaleo.exe", "new program");
  std::filesystem::create_directories(dir + "Ondaleo.exe");  // a folder where the file goes
  InstallPlan plan = SamplePlan(dir);
  plan.moves.resize(1);
  software.Write(std::string(kStagingFolder) + "journal", JournalText(plan));
  EXPECT_FALSE(FinishInterruptedInstall(dir));
  EXPECT_TRUE(software.Exists(std::string(kStagingFolder) + "journal"));
  EXPECT_EQ(GetProfileString(dir + "versions.txt", "Version Soft", "Version"), "2.1");
}

}  // namespace
}  // namespace ovl
