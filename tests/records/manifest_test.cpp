/*
 * Checks that CutManifest splits one manifest text into the software record and the radio record,
 * and returns false when it cannot find both in their expected order.
 */
#include "records/manifest.h"

#include <gtest/gtest.h>

#include "tests/support/sample_manifest.h"

namespace ovl {
namespace {

using test::Manifest;

TEST(CutManifest, ReadsBothRecords) {
  VersionRecord soft, radio;
  ASSERT_TRUE(CutManifest(Manifest("25/03/10", "01/01/10"), soft, radio));
  EXPECT_EQ(soft.version, "2.2");
  EXPECT_EQ(soft.date, "25/03/10");
  // The backslash and the n stay two separate characters; they are not turned into a line break.
  EXPECT_EQ(soft.comment, "Nouveaut\xE9s\\nCorrections");
  EXPECT_EQ(radio.version, "45");
  EXPECT_EQ(radio.comment, "Radios");
}

TEST(CutManifest, KeyCaseSectionOrderAndQuotes) {
  VersionRecord soft, radio;
  EXPECT_TRUE(
      CutManifest("[Version Soft]\r\nversion= V 1 \r\nDATE=1/1/10\r\ncomment=x\"\r\n"
                  "[Version Liste Radio]\r\nVersion=2\r\nDate=1/1/10\r\nComment=\r\n",
                  soft, radio));
  // Spaces around a value are kept, and key names match in any letter case.
  EXPECT_EQ(soft.version, " V 1 ");
  EXPECT_EQ(soft.comment, "");  // ends in a quote: first and last characters go
  EXPECT_EQ(radio.comment, "");
  // Both sections are complete here, but the radio one comes first, and that alone is refused.
  EXPECT_FALSE(
      CutManifest("[Version Liste Radio]\r\nVersion=2\r\nDate=1/1/10\r\nComment=b\r\n"
                  "[Version Soft]\r\nVersion=1\r\nDate=1/1/10\r\nComment=a\r\n",
                  soft, radio));
  EXPECT_FALSE(CutManifest("", soft, radio));
}

}  // namespace
}  // namespace ovl
