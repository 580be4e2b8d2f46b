#include "engine/staging.h"

#include <gtest/gtest.h>

#include <string>

#include "base/crc32.h"
#include "base/paths.h"
#include "engine/install_journal.h"
#include "platform/file_system.h"
#include "records/profile_file.h"
#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

// Windows-1252 names all the way: a software folder "Hélène/", a file "café.txt" staged in a folder of its
// own and installed into a folder "été/" that does not exist yet, then the staging folder removed. Windows
// must reach each of them by its wide name.
TEST(Staging, NamesWithAccentsAreStagedInstalledAndDiscarded) {
  test::TempDir dir;
  const std::string home = "H\xE9l\xE8ne/";
  const std::string software = dir.Path() + home;
  dir.Write(home + "versions.txt", "[Version Soft]\r\nVersion=2.1\r\n");
  dir.Write(home + "Ondaleo.ini", "[Ondaleo]\r\n");
  dir.Write(home + "html/haut.htm", "old page");
  StagingArea staging(software);
  ASSERT_TRUE(staging.Open("publication"));
  EXPECT_TRUE(staging.Open("publication")) << "kept for the same publication";

  const std::string name = "\xE9t\xE9/caf\xE9.txt";
  const std::string sent = "caf\xE9\n";
  const ExpectedFile expected{sent.size(), Crc32(0, sent.data(), sent.size()), std::nullopt, true};
  const std::string staged = staging.StagedPath(Batch::Software, name);
  ASSERT_TRUE(StageVerifiedFile(dir.Write(home + "temp.tmp", sent), staged, true));
  EXPECT_TRUE(HoldsExpectedBytes(staged, expected));
  dir.Write(home + kStagingFolder + "partiel/soft/" + name, "ca");
  EXPECT_EQ(staging.PartialBytes(Batch::Software, name, sent.size()), 2u);

  InstallPlan plan;
  plan.softwareDir = software;
  plan.htmlDir = software + "html/";
  plan.moves = {{staged, software + name}};
  plan.versions = {{"Version Soft", {"2.2", "14/03/25", "Nouveaut\xE9s"}}};
  dir.Write(home + kStagingFolder + "journal", JournalText(plan));
  EXPECT_TRUE(FinishInterruptedInstall(software));
  EXPECT_EQ(dir.Read(home + name), "caf\xE9\r\n");
  EXPECT_EQ(GetProfileString(software + kVersionsFile, "Version Soft", "Version"), "2.2");
  EXPECT_FALSE(dir.Exists(home + kStagingName));
}

// The staged files of a batch, listed once: a name that was there is looked at on disk (whatever its case, as
// Windows finds it), a name that was not is not looked for at all.
TEST(Staging, TheListOfStagedFilesTellsWhichMayBeThere) {
  test::TempDir dir;
  StagingArea staging(dir.Path());
  ASSERT_TRUE(staging.Open("publication"));
  EXPECT_FALSE(staging.ListStaged(Batch::Software).MayHold("f1.bin")) << "nothing staged yet";
  ASSERT_TRUE(platform::CreateFolders(platform::FolderOf(staging.StagedPath(Batch::Software, "F1.bin"))));
  dir.Write(staging.StagedPath(Batch::Software, "F1.bin").substr(dir.Path().size()), "x");
  dir.Write(staging.StagedPath(Batch::Software, "\xC9t\xE9.txt").substr(dir.Path().size()), "x");
  const StagedNames staged = staging.ListStaged(Batch::Software);
  const struct {
    const char* name;
    bool mayBeThere;
  } cases[] = {{"F1.bin", true}, {"f1.bin", true}, {"\xE9t\xE9.txt", true}, {"f2.bin", false}, {"F1", false}};
  for (const auto& c : cases) EXPECT_EQ(staged.MayHold(c.name), c.mayBeThere) << c.name;
  EXPECT_FALSE(staging.ListStaged(Batch::Radios).MayHold("F1.bin")) << "another batch's folder";
}

}  // namespace
}  // namespace ovl
