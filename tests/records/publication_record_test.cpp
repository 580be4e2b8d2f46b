#include "records/publication_record.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace ovl {
namespace {

TEST(PublicationRecord, NoneUntilRecordedThenTheLastRecorded) {
  test::TempDir software;
  EXPECT_EQ(ReadLastPublication(software.Path()), 0u);
  ASSERT_TRUE(RecordPublication(software.Path(), 1718000000));
  EXPECT_EQ(software.Read(kPublicationRecordFile), "[Index signe]\r\nPublication=1718000000\r\n");
  ASSERT_TRUE(RecordPublication(software.Path(), 18446744073709551615u));
  EXPECT_EQ(ReadLastPublication(software.Path()), 18446744073709551615u);
  EXPECT_EQ(software.Read(kPublicationRecordFile), "[Index signe]\r\nPublication=18446744073709551615\r\n");
}

TEST(PublicationRecord, ARecordThatDoesNotReadIsNone) {
  test::TempDir software;
  for (const char* content :
       {"", "[Index signe]\r\nPublication=12x\r\n", "[Index signe]\r\nPublication=-3\r\n",
        "[Index signe]\r\nPublication=99999999999999999999\r\n", "Publication=12\r\n"}) {
    software.Write(kPublicationRecordFile, content);
    EXPECT_EQ(ReadLastPublication(software.Path()), 0u) << content;
  }
}

TEST(PublicationRecord, AFolderThatCannotBeWrittenIsAFailure) {
  test::TempDir software;
  const std::string missing = software.Path() + "absent/";
  EXPECT_FALSE(RecordPublication(missing, 5));
  EXPECT_EQ(ReadLastPublication(missing), 0u);
}

}  // namespace
}  // namespace ovl
