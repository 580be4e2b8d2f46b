/*
 * Checks the file that remembers the last publication number of a software folder.
 * RecordPublication writes it, ReadLastPublication gives back a state and a number, and
 * PublicationRecordExists tells whether anything stands under its name. The tests keep absent
 * apart from damaged: only a name with nothing there is absent, while bad content, a link or a
 * folder is damaged.
 */
#include "records/publication_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

namespace fs = std::filesystem;
using State = RecordedPublication::State;

TEST(PublicationRecord, NoneUntilRecordedThenTheLastRecorded) {
  test::TempDir software;
  EXPECT_EQ(ReadLastPublication(software.Path()).state, State::kAbsent);
  EXPECT_FALSE(PublicationRecordExists(software.Path()));
  ASSERT_TRUE(RecordPublication(software.Path(), 1718000000));
  EXPECT_EQ(software.Read(kPublicationRecordFile), "[Index signe]\r\nPublication=1718000000\r\n");
  // This is 2^64 - 1, the largest 64-bit number: it must survive writing and reading unchanged,
  // and it replaces the earlier record instead of adding a line.
  ASSERT_TRUE(RecordPublication(software.Path(), 18446744073709551615u));
  const RecordedPublication read = ReadLastPublication(software.Path());
  EXPECT_EQ(read.state, State::kRead);
  EXPECT_EQ(read.number, 18446744073709551615u);
  EXPECT_EQ(software.Read(kPublicationRecordFile), "[Index signe]\r\nPublication=18446744073709551615\r\n");
}

// A software folder whose Windows-1252 name has letters beyond Latin-1 ("Sœurs €"): the record is looked for
// by that name, as it is written.
TEST(PublicationRecord, RecordedAndReadInAFolderWithAnAccentedName) {
  test::TempDir root;
  const std::string software = root.Path() + "S\x9Curs \x80/";
  // Writing a neighbouring file puts the folder in place first, since RecordPublication fails in a
  // folder that does not exist.
  root.Write("S\x9Curs \x80/Ondaleo.ini", "");
  EXPECT_FALSE(PublicationRecordExists(software));
  ASSERT_TRUE(RecordPublication(software, 1718000000));
  EXPECT_TRUE(PublicationRecordExists(software));
  const RecordedPublication read = ReadLastPublication(software);
  EXPECT_EQ(read.state, State::kRead);
  EXPECT_EQ(read.number, 1718000000u);
}

// Whatever stands under the record's name and is not a record is damaged: reading it as "none" would let an
// older publication in.
TEST(PublicationRecord, AnythingThereThatIsNoRecordIsDamagedNeverNone) {
  test::TempDir software;
  const std::string path = software.Path() + kPublicationRecordFile;
  // Zero is no valid number, and neither is 2^64, one past the largest. The last entry begins with
  // a good record, but the 5000 characters after it make the file damaged. The binary entry gives
  // its length so that the zero byte does not cut it short.
  const std::vector<std::string> contents = {
      "",
      "[Index signe]\r\nPublication=12x\r\n",
      "[Index signe]\r\nPublication=-3\r\n",
      "[Index signe]\r\nPublication=0\r\n",
      "[Index signe]\r\nPublication=\r\n",
      "[Index signe]\r\nPublication=18446744073709551616\r\n",
      "[Index signe]\r\nPubli",  // cut short
      "Publication=12\r\n",
      std::string("\x7F\x45LF\x00\x01\xFF", 7),
      "[Index signe]\r\nPublication=5\r\n" + std::string(5000, ';'),
  };
  for (const std::string& content : contents) {
    software.Write(kPublicationRecordFile, content);
    EXPECT_TRUE(ReadLastPublication(software.Path()).Damaged()) << content;
    // The existence check must not depend on the content, or a damaged record would pass for none.
    EXPECT_TRUE(PublicationRecordExists(software.Path()));
  }
  fs::remove(path);
  software.Write("ailleurs.txt", "[Index signe]\r\nPublication=7\r\n");
  // The first target holds a well-formed record with number 7, so it is the link itself that is
  // refused, not what it leads to.
  for (const std::string& target : {software.Path() + "ailleurs.txt", std::string("/dev/null")}) {
    fs::create_symlink(target, path);
    EXPECT_TRUE(ReadLastPublication(software.Path()).Damaged()) << "a link to " << target;
    // This removes the link and not its target, which frees the name for the next entry.
    fs::remove(path);
  }
  fs::create_directory(path);
  EXPECT_TRUE(ReadLastPublication(software.Path()).Damaged()) << "a folder";
  EXPECT_TRUE(PublicationRecordExists(software.Path()));
}

TEST(PublicationRecord, ARecordThatCannotBeWrittenIsAFailure) {
  test::TempDir software;
  EXPECT_FALSE(RecordPublication(software.Path() + "absent/", 5));
  ASSERT_TRUE(RecordPublication(software.Path(), 5));
  ::chmod((software.Path() + kPublicationRecordFile).c_str(), 0444);
  // The failed write must also leave the old record whole, so the number read afterwards is still
  // 5.
  EXPECT_FALSE(RecordPublication(software.Path(), 6));
  EXPECT_EQ(ReadLastPublication(software.Path()).number, 5u);
}

}  // namespace
}  // namespace ovl
