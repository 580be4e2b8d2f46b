#include "engine/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

using Names = std::vector<std::string>;

TEST(FolderScanTest, RegularFilesInNameOrderWithBothSpellings) {
  test::TempDir dir;
  dir.Write("a.GIF", "c");
  dir.Write("B.txt", "123456789");
  dir.Write("\xC9T\xC9.htm", "");
  dir.Write("sub/inner.txt", "not listed");
  std::filesystem::create_symlink(dir.Path() + "B.txt", dir.Path() + "link.txt");
  const auto before = std::filesystem::current_path();

  const LocalListing listing = ScanLocalFolder(dir.Path());

  EXPECT_EQ(listing.diskNames, (Names{"B.txt", "a.GIF", "link.txt", "\xC9T\xC9.htm"}));
  EXPECT_EQ(listing.names, (Names{"b.txt", "a.gif", "link.txt", "\xE9t\xE9.htm"}));
  EXPECT_EQ(listing.checksums, (Names{"cbf43926", "6b9df6f", "cbf43926", "0"}));
  EXPECT_EQ(listing.Count(), 4);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST(FolderScanTest, MissingFolderGivesEmptyListing) {
  test::TempDir dir;
  const auto before = std::filesystem::current_path();
  const LocalListing listing = ScanLocalFolder(dir.Path() + "nowhere/");
  EXPECT_EQ(listing.Count(), 0);
  EXPECT_TRUE(listing.diskNames.empty());
  EXPECT_TRUE(listing.checksums.empty());
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace ovl
