/*
 * Covers the basic file system helpers: size and kind of what stands at a path, creating folders,
 * listing, removing trees and splitting off the folder part. The trees are built in temporary
 * folders, with accented Windows-1252 names mixed in so that the conversion of names is exercised
 * along the way. Links have a test of their own, built only where the platform is not Windows.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

// A Windows-1252 name ("été €œ"): Windows stores it as its Unicode characters, never through a narrow path.
constexpr const char* kAccented = "\xE9t\xE9 \x80\x9C";

// Listings of entries are compared as sets: both sides are sorted, so the tests do not depend on
// the order in which the system returns names.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileSystemTest, SizesOnlyRegularFiles) {
  test::TempDir dir;
  dir.Write(std::string(kAccented) + "/page.htm", std::string(1234, 'x'));
  dir.Write("empty", "");
  const struct {
    std::string relative;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {std::string(kAccented) + "/page.htm", 1234},
      {"empty", 0},
      {kAccented, std::nullopt},  // a folder
      {"missing", std::nullopt},
      {"missing/below", std::nullopt},
  };
  for (const auto& c : cases) {
    // None of these paths is a link, so both modes must agree.
    for (const Links links : {Links::Followed, Links::NotFollowed}) {
      EXPECT_EQ(RegularFileSize(dir.Path() + c.relative, links), c.size) << c.relative;
    }
    // The expectation is read off the name: every path here without "missing" in it exists. The
    // folder thus exists although it has no size, and the empty file has size 0, which differs
    // from no size.
    EXPECT_EQ(PathExists(dir.Path() + c.relative), c.relative.find("missing") == std::string::npos)
        << c.relative;
  }
}

TEST(FileSystemTest, TellsWhatStandsAtAName) {
  test::TempDir dir;
  dir.Write(std::string(kAccented) + "/" + kAccented, "x");
  dir.Write("empty", "");
  using Kind = Entry::Kind;
  const struct {
    std::string relative;
    Kind kind;
  } cases[] = {
      {std::string(kAccented) + "/" + kAccented, Kind::kRegularFile},
      {"empty", Kind::kRegularFile},
      {kAccented, Kind::kOther},  // a folder
      {"missing", Kind::kNothing},
      {"missing/below", Kind::kNothing},
  };
  for (const auto& c : cases) {
    const Entry entry = EntryAt(dir.Path() + c.relative);
    EXPECT_EQ(entry.kind, c.kind) << c.relative;
    // Absence is an answer and not an error, so the reason stays empty for kNothing too.
    EXPECT_EQ(entry.reason, "") << c.relative;
  }
}

TEST(FileSystemTest, CreatesFoldersAndTheFoldersAboveThem) {
  test::TempDir dir;
  const std::string deep = dir.Path() + kAccented + "/b/" + kAccented + "/";
  EXPECT_TRUE(CreateFolders(deep));
  EXPECT_TRUE(CreateFolders(deep));  // already there
  const std::string file = dir.Write(std::string(kAccented) + "/b/" + kAccented + "/f.txt", "x");
  // Reading the one byte back shows that the folders were created under the same names that later
  // paths use.
  EXPECT_EQ(RegularFileSize(file, Links::NotFollowed), 1u);
  // A file standing where a folder is wanted.
  EXPECT_FALSE(CreateFolders(file));
  // A file cannot have anything below it, so creation fails one level deeper as well.
  EXPECT_FALSE(CreateFolders(file + "/below"));
}

TEST(FileSystemTest, ListsAndRemovesWholeTrees) {
  test::TempDir dir;
  const std::string root = dir.Path() + kAccented + "/";
  dir.Write(std::string(kAccented) + "/a.txt", "a");
  dir.Write(std::string(kAccented) + "/" + kAccented + "/b.txt", "b");
  dir.Write(std::string(kAccented) + "/c/d/e.txt", "e");
  dir.Write("stays.txt", "s");
  // Only the top level is listed: "c" appears without its "d/e.txt", and folders carry no trailing
  // slash.
  EXPECT_EQ(Sorted(ListEntries(root)), Sorted({"a.txt", kAccented, "c"}));
  EXPECT_TRUE(ListEntries(dir.Path() + "missing").empty());
  EXPECT_TRUE(RemoveAll(root));
  EXPECT_FALSE(PathExists(root));
  EXPECT_TRUE(RemoveAll(root));  // nothing there is no error
  EXPECT_EQ(ListEntries(dir.Path()), std::vector<std::string>{"stays.txt"});
  // A single file is removed in the same way as a tree.
  EXPECT_TRUE(RemoveAll(dir.Path() + "stays.txt"));
  EXPECT_TRUE(ListEntries(dir.Path()).empty());
}

#ifndef _WIN32
TEST(FileSystemTest, LinksAreFollowedOnlyWhenAskedAndNeverRemovedThrough) {
  test::TempDir outside;
  outside.Write("kept/page.htm", "12345");
  test::TempDir dir;
  std::filesystem::create_symlink(outside.Path() + "kept/page.htm", dir.Path() + "page-link");
  std::filesystem::create_symlink(outside.Path() + "kept", dir.Path() + "folder-link");
  std::filesystem::create_symlink(dir.Path() + "gone", dir.Path() + "dangling");
  EXPECT_EQ(RegularFileSize(dir.Path() + "page-link", Links::Followed), 5u);
  // The link itself is not a regular file, so without following it there is no size, while
  // following gives the 5 bytes of its target.
  EXPECT_EQ(RegularFileSize(dir.Path() + "page-link", Links::NotFollowed), std::nullopt);
  EXPECT_EQ(RegularFileSize(dir.Path() + "dangling", Links::Followed), std::nullopt);
  // The name is taken even though its target is gone, so existence is judged by the link itself.
  EXPECT_TRUE(PathExists(dir.Path() + "dangling"));
  for (const char* link : {"page-link", "folder-link", "dangling"}) {
    EXPECT_EQ(EntryAt(dir.Path() + link).kind, Entry::Kind::kOther) << link;
  }
  // folder-link has to be removed as a link. Descending into it would delete page.htm in the other
  // temporary folder, which the next line reads back.
  EXPECT_TRUE(RemoveAll(dir.Path()));
  EXPECT_EQ(outside.Read("kept/page.htm"), "12345");
}
#endif

TEST(FileSystemTest, FolderOfAPath) {
  // The result runs up to and including the last slash, so appending the file name gives the path
  // again. Without a slash it is empty, and a path ending in one is its own folder.
  const struct {
    std::string path, folder;
  } cases[] = {
      {"name.txt", ""},
      {"a/b/name.txt", "a/b/"},
      {"a/b/", "a/b/"},
      {"/name", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace ovl::platform
