#include "engine/update_check.h"

#include <gtest/gtest.h>

#include "records/dates.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl {
namespace {

std::string Manifest(const std::string& softDate, const std::string& radioDate, const char* eol = "\r\n") {
  const std::string e = eol;
  return "[Version Soft]" + e + "Version=2.2" + e + "Date=" + softDate + e +
         "Comment=\"Nouveaut\xE9s\\nCorrections\"" + e + "[Version Liste Radio]" + e + "Version=45" + e +
         "Date=" + radioDate + e + "Comment=Radios" + e;
}

class CheckServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    access.timing.second = std::chrono::milliseconds(100);
    access.timing.attemptExtra = std::chrono::milliseconds(300);
  }
  std::optional<Offer> Check() { return CheckServer(software.Path(), server.BaseUrl(), access); }
  void Serve(const std::string& manifest) { tree.Write("versions.txt", manifest); }

  test::TempDir software, tree;
  test::TestHttpServer server{tree.Path()};
  ServerAccess access;
};

TEST_F(CheckServerTest, ComparesDatesWithTheLocalVersionFile) {
  software.Write("versions.txt", Manifest("24/03/10", "02/01/10"));
  Serve(Manifest("24/03/10", "01/01/10"));
  std::optional<Offer> offer = Check();
  ASSERT_TRUE(offer);
  EXPECT_FALSE(offer->softwareNewer);
  EXPECT_FALSE(offer->radioListNewer);
  EXPECT_EQ(offer->serverUrl, server.BaseUrl());

  Serve(Manifest("25/03/10", "03/01/10", "\n"));  // LF line ends read alike
  offer = Check();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->softwareNewer);
  EXPECT_TRUE(offer->radioListNewer);
  EXPECT_EQ(offer->software.comment, "Nouveaut\xE9s\\nCorrections");
}

TEST_F(CheckServerTest, EveryItemIsNewWithoutLocalVersionFile) {
  Serve(Manifest("01/01/10", "01/01/10"));
  const std::optional<Offer> offer = Check();
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->softwareNewer);
  EXPECT_TRUE(offer->radioListNewer);
}

TEST_F(CheckServerTest, RefusesAManifestWhoseDatesDoNotRead) {
  for (const char* date : {"24/03/2010", "", "xx"}) {
    Serve(Manifest(date, "01/01/10"));
    EXPECT_FALSE(Check()) << date;
  }
}

TEST_F(CheckServerTest, ErrorStatusAndStalledServerFail) {
  Serve(Manifest("01/01/10", "01/01/10"));
  server.SetBehaviour("/versions.txt", {.status = 404});
  EXPECT_FALSE(Check());

  server.SetBehaviour("/versions.txt", {.delay = std::chrono::milliseconds(2000)});
  server.ClearRequests();
  EXPECT_FALSE(Check());
  EXPECT_EQ(server.CountRequests("/versions.txt"), 2) << "one second attempt after the time-out";
}

}  // namespace
}  // namespace ovl
