#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

using Names = std::vector<std::string>;

mode_t Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FileReplaceTest, WritesNewFileAndReplacesOldOneKeepingItsMode) {
  test::TempDir dir;
  ASSERT_TRUE(WriteFileReplacing(dir.Path() + "new.txt", std::string_view("a\0b", 3)));
  EXPECT_EQ(dir.Read("new.txt"), std::string("a\0b", 3));
  EXPECT_EQ(Mode(dir.Path() + "new.txt"), 0644u);

  const std::string program = dir.Write("program", "old");
  chmod(program.c_str(), 0755);
  ASSERT_TRUE(WriteFileReplacing(program, "new"));
  EXPECT_EQ(dir.Read("program"), "new");
  EXPECT_EQ(Mode(program), 0755u);
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"new.txt", "program"}));  // no temporary file left
}

TEST(FileReplaceTest, FailedWriterKeepsTheOldContent) {
  test::TempDir dir;
  const std::string path = dir.Write("page.htm", "old content");
  EXPECT_FALSE(WriteFileReplacing(path, [](std::FILE* file) {
    std::fputs("half of the new", file);
    return false;
  }));
  EXPECT_EQ(dir.Read("page.htm"), "old content");
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"page.htm"}));

  EXPECT_FALSE(WriteFileReplacing(dir.Path() + "missing/page.htm", "x"));
}

TEST(FileReplaceTest, ResolvesExistingSpelling) {
  test::TempDir dir;
  dir.Write("Radio.HTM", "");
  dir.Write("radio.htm", "");
  dir.Write("\xC9T\xC9.txt", "");
  dir.Write("Logo/x", "");
  const struct {
    std::string asked, expected;
  } cases[] = {
      {"radio.htm", "radio.htm"},  // exact spelling first
      {"RADIO.htm", "Radio.HTM"},  // the first spelling in name order
      {"\xE9t\xE9.TXT", "\xC9T\xC9.txt"}, {"logo", "Logo"}, {"new.htm", "new.htm"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveExistingName(dir.Path(), c.asked), c.expected) << c.asked;
  EXPECT_EQ(ResolveExistingName(dir.Path() + "missing/", "a.htm"), "a.htm");
}

TEST(FileReplaceTest, ListsRegularFilesInByteOrder) {
  test::TempDir dir;
  for (const char* name : {"b", "a", "B", "\xE9", "sub/c"}) dir.Write(name, "x");
  std::filesystem::create_symlink(dir.Path() + "a", dir.Path() + "link");
  std::filesystem::create_symlink(dir.Path() + "gone", dir.Path() + "dangling");
  std::filesystem::create_symlink(dir.Path() + "sub", dir.Path() + "sublink");
  EXPECT_EQ(ListRegularFiles(dir.Path()), (Names{"B", "a", "b", "link", "\xE9"}));
  EXPECT_TRUE(ListRegularFiles(dir.Path() + "missing/").empty());
}

TEST(FileReplaceTest, RecognisesItsTemporaryNames) {
  for (const char* name : {".haut.htm.a1B2c3", ".x.ZZZZZZ"}) EXPECT_TRUE(IsReplacementTempName(name)) << name;
  for (const char* name : {"haut.htm", ".haut.htm", ".haut.htm.abc", ".a.b-c_de", "a.b.abcdef"}) {
    EXPECT_FALSE(IsReplacementTempName(name)) << name;
  }
}

TEST(FileReplaceTest, RemovingMissingFileIsNoError) {
  test::TempDir dir;
  const std::string path = dir.Write("f", "x");
  EXPECT_TRUE(RemoveFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(RemoveFile(path));
}

}  // namespace
}  // namespace ovl::platform
