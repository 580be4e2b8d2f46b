#include "records/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

struct ReadCase {
  const char* text;
  const char* section;
  const char* key;
  const char* expected;
};

TEST(ProfileRead, FollowsTheProfileRules) {
  const std::vector<ReadCase> cases = {
      {"[Ondaleo]\r\nSkin=true\r\n", "Ondaleo", "Skin", "true"},
      {"[ ondaleo ]\nskin = True \n", "ONDALEO", "SKIN", "True"},  // names without case, spaces trimmed
      {"[S]\rk=lone CR\r", "S", "k", "lone CR"},                   // a lone CR ends lines
      {"[S]\nk=\"quoted value\"\n", "S", "k", "quoted value"},     // one outer pair of quotes
      {"[S]\nk='a'\n", "S", "k", "a"},
      {"[S]\nk=\"a'\n", "S", "k", "\"a'"},                // quotes that do not match stay
      {"[S]\n;k=comment\nk=value\n", "S", "k", "value"},  // ; starts a comment
      {"[S]\n#k=x\n", "S", "#k", "x"},                    // # does not
      {"[S]\nk=a ; not a comment\n", "S", "k", "a ; not a comment"},
      {"[S] trailing text\nk=v\n", "S", "k", "v"},                    // text after ] ignored
      {"k=before\n[S]\n", "S", "k", ""},                              // lines before the first section
      {"[S]\nk=first\nk=second\n[S]\nk=third\n", "S", "k", "first"},  // first section, first key
      {"[S]\nother=1\n[T]\nk=2\n", "S", "k", ""},                     // key of another section
      {"", "S", "k", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProfileRead(c.text, c.section, c.key), c.expected) << c.text;
  }
  EXPECT_EQ(ProfileRead("[S]\nk=" + std::string(300, 'v'), "S", "k").size(), kProfileValueMax);
}

struct WriteCase {
  const char* before;
  const char* after;
};

TEST(ProfileWrite, ChangesOnlyTheKeyAndKeepsEveryOtherByte) {
  const std::vector<WriteCase> cases = {
      // An existing key keeps its own spelling; spacing elsewhere is kept.
      {"; head\n[Ondaleo]\n  KEY = old \nSkin=true\n", "; head\n[Ondaleo]\nKEY=new\nSkin=true\n"},
      // A missing key goes after the last key line of its section, before blank lines and comments.
      {"[Ondaleo]\r\na=1\r\n\r\n;c\r\n[Other]\r\nb=2\r\n",
       "[Ondaleo]\r\na=1\r\nkey=new\r\n\r\n;c\r\n[Other]\r\nb=2\r\n"},
      // A section without keys: directly after its header.
      {"[Ondaleo]\n[Other]\n", "[Ondaleo]\nkey=new\r\n[Other]\n"},
      // A last line without line break gets one first.
      {"[Ondaleo]\na=1", "[Ondaleo]\na=1\r\nkey=new\r\n"},
      // A missing section is appended without a blank line.
      {"[Other]\nb=2", "[Other]\nb=2\r\n[Ondaleo]\r\nkey=new\r\n"},
      {"[Other]\r\n", "[Other]\r\n[Ondaleo]\r\nkey=new\r\n"},
      {"", "[Ondaleo]\r\nkey=new\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProfileWrite(c.before, "Ondaleo", "key", "new"), c.after) << c.before;
  }
}

TEST(ProfileFile, WritesThroughTheFileAndCreatesAMissingOne) {
  test::TempDir dir;
  const std::string path = dir.Path() + "versions.txt";
  EXPECT_EQ(GetProfileString(path, "S", "k"), "");
  ASSERT_TRUE(WriteProfileString(path, "S", "k", "v\xE9"));
  EXPECT_EQ(dir.Read("versions.txt"), "[S]\r\nk=v\xE9\r\n");
  ASSERT_TRUE(WriteProfileString(path, "S", "k", "w"));
  EXPECT_EQ(GetProfileString(path, "s", "K"), "w");
  EXPECT_EQ(dir.Read("versions.txt"), "[S]\r\nk=w\r\n");
}

// A crash between two writes must not leave a new version beside an old comment: the keys of a record go in
// one replacement, and a value with a line break goes nowhere.
TEST(ProfileFile, WritesSeveralKeysInOneReplacement) {
  test::TempDir dir;
  const std::string path =
      dir.Write("versions.txt", "; mine\r\n[Version Soft]\r\nVersion=2.1\r\nComment=old\r\n");
  ASSERT_TRUE(WriteProfileStrings(path, "Version Soft",
                                  {{"Version", "2.2"}, {"Date", "14/03/25"}, {"Comment", "new"}}));
  EXPECT_EQ(dir.Read("versions.txt"),
            "; mine\r\n[Version Soft]\r\nVersion=2.2\r\nComment=new\r\nDate=14/03/25\r\n");
}

TEST(ProfileFile, RefusesValuesWithLineBreaks) {
  const std::string before = "[Version Soft]\r\nVersion=2.1\r\n";
  const std::vector<std::string> values = {"2.2\r\n[Version Soft]\r\nVersion=9", "a\nb", "a\rb", "\n"};
  test::TempDir dir;
  const std::string path = dir.Write("versions.txt", before);
  for (const std::string& value : values) {
    EXPECT_FALSE(WriteProfileString(path, "Version Soft", "Version", value)) << value;
    EXPECT_FALSE(WriteProfileStrings(path, "Version Soft", {{"Date", "1/1/25"}, {"Comment", value}}))
        << value;
    EXPECT_EQ(dir.Read("versions.txt"), before) << value;
  }
}

TEST(ProfileFile, AReadOnlyFileIsNotWritten) {
  test::TempDir dir;
  const std::string path = dir.Write("versions.txt", "[S]\r\nk=v\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(WriteProfileString(path, "S", "k", "w"));
  EXPECT_EQ(dir.Read("versions.txt"), "[S]\r\nk=v\r\n");
}

}  // namespace
}  // namespace ovl
