/*
 * Tests how a versions.txt is cut into its two records and how CheckServer decides from the dates
 * that something new is available. The CutManifest tests work on strings alone. CheckServerTest
 * serves a manifest over HTTP, may put another one in the software folder, and reads the outcome
 * from the SharedState that CheckServer fills in. Manifest() writes the file for both sides, so
 * they differ only in the dates or line ends a test picks.
 */
#include "records/update_check.h"

#include <gtest/gtest.h>

#include "records/dates.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

// The "\\n" in the comment is a backslash and an n in the file, not a line break, so the value
// stays on one line. CutManifest hands it back as those two characters, without the quotes.
std::string Manifest(const std::string& softDate, const std::string& radioDate, const char* eol = "\r\n") {
  const std::string e = eol;
  return "[Version Soft]" + e + "Version=2.2" + e + "Date=" + softDate + e + "Comment=\"Nouveaut\xE9s\\nCorrections\"" +
         e + "[Version Liste Radio]" + e + "Version=45" + e + "Date=" + radioDate + e + "Comment=Radios" + e;
}

TEST(CutManifest, ReadsBothRecords) {
  VersionRecord soft, radio;
  ASSERT_TRUE(CutManifest(Manifest("25/03/10", "01/01/10"), soft, radio));
  EXPECT_EQ(soft.version, "2.2");
  EXPECT_EQ(soft.date, "25/03/10");
  EXPECT_EQ(soft.comment, "Nouveaut\xE9s\\nCorrections");
  EXPECT_EQ(radio.version, "45");
  EXPECT_EQ(radio.comment, "Radios");
}

TEST(CutManifest, KeyCaseSectionOrderAndQuotes) {
  VersionRecord soft, radio;
  EXPECT_TRUE(CutManifest("[Version Soft]\r\nversion= V 1 \r\nDATE=1/1/10\r\ncomment=x\"\r\n"
                          "[Version Liste Radio]\r\nVersion=2\r\nDate=1/1/10\r\nComment=\r\n",
                          soft, radio));
  // Key names match in any case, but the blanks around a value belong to it.
  EXPECT_EQ(soft.version, " V 1 ");
  EXPECT_EQ(soft.comment, "");  // ends in a quote: first and last characters go
  EXPECT_EQ(radio.comment, "");
  // The software section has to come first; the same two sections in the other order are refused.
  EXPECT_FALSE(CutManifest("[Version Liste Radio]\r\nVersion=2\r\nDate=1/1/10\r\nComment=b\r\n"
                           "[Version Soft]\r\nVersion=1\r\nDate=1/1/10\r\nComment=a\r\n",
                           soft, radio));
  EXPECT_FALSE(CutManifest("", soft, radio));
}

class CheckServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.softwareDir = software.Path();
    // Shortened so that a silent server is given up on quickly; the stalled-server test answers
    // only after 2000 ms.
    state.timing.second = std::chrono::milliseconds(100);
    state.timing.attemptExtra = std::chrono::milliseconds(300);
  }
  void Serve(const std::string& manifest) { tree.Write("versions.txt", manifest); }

  test::TempDir software, tree;
  // Declared after tree because it needs its path, and so also destroyed first, before the folder
  // it serves disappears.
  test::TestHttpServer server{tree.Path()};
  SharedState state;
};

TEST_F(CheckServerTest, ComparesDatesWithTheLocalVersionFile) {
  software.Write("versions.txt", Manifest("24/03/10", "02/01/10"));
  // The software dates are equal and the server's radio list is a day older than the local one;
  // neither counts as an update.
  Serve(Manifest("24/03/10", "01/01/10"));
  ASSERT_TRUE(CheckServer(state, server.BaseUrl()));
  EXPECT_FALSE(state.softwareUpdateAvailable);
  EXPECT_FALSE(state.radioListUpdateAvailable);

  Serve(Manifest("25/03/10", "03/01/10", "\n"));  // LF line ends read alike
  ASSERT_TRUE(CheckServer(state, server.BaseUrl()));
  EXPECT_TRUE(state.softwareUpdateAvailable);
  EXPECT_TRUE(state.radioListUpdateAvailable);
  EXPECT_EQ(state.remoteSoftware.comment, "Nouveaut\xE9s\\nCorrections");
}

// With no local file there is no date to compare, so whatever date the server gives is news.
TEST_F(CheckServerTest, EveryItemIsNewWithoutLocalVersionFile) {
  Serve(Manifest("01/01/10", "01/01/10"));
  ASSERT_TRUE(CheckServer(state, server.BaseUrl()));
  EXPECT_TRUE(state.softwareUpdateAvailable);
  EXPECT_TRUE(state.radioListUpdateAvailable);
}

TEST_F(CheckServerTest, RefusesAManifestWhoseDatesDoNotRead) {
  for (const char* date : {"24/03/2010", "", "xx"}) {
    Serve(Manifest(date, "01/01/10"));
    // Cleared in each round, since state outlives the loop. There is no local file here, so a date
    // that slipped through would set the flag.
    state.softwareUpdateAvailable = false;
    EXPECT_FALSE(CheckServer(state, server.BaseUrl())) << date;
    EXPECT_FALSE(state.softwareUpdateAvailable);
  }
}

TEST_F(CheckServerTest, ErrorStatusAndStalledServerFail) {
  Serve(Manifest("01/01/10", "01/01/10"));
  server.SetBehaviour("/versions.txt", {.status = 404});
  EXPECT_FALSE(CheckServer(state, server.BaseUrl()));

  server.SetBehaviour("/versions.txt", {.delay = std::chrono::milliseconds(2000)});
  // Drops the request of the 404 part, so that the count covers the stalled attempts alone.
  server.ClearRequests();
  EXPECT_FALSE(CheckServer(state, server.BaseUrl()));
  EXPECT_EQ(server.CountRequests("/versions.txt"), 2) << "one second attempt after the time-out";
}

}  // namespace
}  // namespace ovl
