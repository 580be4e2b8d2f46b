/*
 * Checks the scan of a local folder against real files in a temporary one. The scan fills vectors
 * that belong together by position: the spelling on disk, the lowered name, the CRC-32 as text
 * and, when asked for, size and SHA-256.
 */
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
  // A link to a regular file is listed under its own name with the checksum of its target.
  std::filesystem::create_symlink(dir.Path() + "B.txt", dir.Path() + "link.txt");
  const auto before = std::filesystem::current_path();

  const LocalListing listing = ScanLocalFolder(dir.Path());

  // The order is that of the disk names by byte: "B" (0x42) before "a" (0x61), 0xC9 last. The
  // lowered names keep that order, hence "b.txt" before "a.gif".
  EXPECT_EQ(listing.diskNames, (Names{"B.txt", "a.GIF", "link.txt", "\xC9T\xC9.htm"}));
  EXPECT_EQ(listing.names, (Names{"b.txt", "a.gif", "link.txt", "\xE9t\xE9.htm"}));
  // Leading zeros are not written, so 06b9df6f appears as "6b9df6f"; the empty file gives "0".
  EXPECT_EQ(listing.checksums, (Names{"cbf43926", "6b9df6f", "cbf43926", "0"}));
  EXPECT_EQ(listing.Count(), 4);
  EXPECT_TRUE(listing.sha256s.empty());
  EXPECT_EQ(std::filesystem::current_path(), before);

  // Asked for, each file's size and SHA-256 come with the same checksums.
  const LocalListing hashed = ScanLocalFolder(dir.Path(), true);
  EXPECT_EQ(hashed.checksums, listing.checksums);
  const std::vector<std::string> contents = {"123456789", "c", "123456789", ""};
  ASSERT_EQ(hashed.sha256s.size(), contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    ASSERT_TRUE(hashed.sha256s[i]) << i;
    EXPECT_EQ(hashed.sha256s[i]->size, contents[i].size()) << i;
    EXPECT_EQ(hashed.sha256s[i]->digest, *Sha256Of(contents[i])) << i;
  }
}

TEST(FolderScanTest, MissingFolderGivesEmptyListing) {
  test::TempDir dir;
  const auto before = std::filesystem::current_path();
  const LocalListing listing = ScanLocalFolder(dir.Path() + "nowhere/");
  EXPECT_EQ(listing.Count(), 0);
  EXPECT_TRUE(listing.diskNames.empty());
  EXPECT_TRUE(listing.checksums.empty());
  // The scan must leave the process's current folder alone, also when it finds nothing to open.
  EXPECT_EQ(std::filesystem::current_path(), before);
}

}  // namespace
}  // namespace ovl
