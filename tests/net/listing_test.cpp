#include "net/listing.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "base/text_utils.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl::net {
namespace {

using namespace std::chrono_literals;
using test::Behaviour;
using test::TempDir;
using test::TestHttpServer;

using Entry = std::tuple<std::string, std::string, std::string>;

std::vector<Entry> Entries(const ServerListing& listing) {
  std::vector<Entry> entries;
  EXPECT_EQ(listing.sizes.size(), listing.names.size());
  EXPECT_EQ(listing.checksums.size(), listing.names.size());
  for (std::size_t i = 0; i < listing.names.size(); ++i) {
    entries.emplace_back(listing.names[i], listing.sizes[i], listing.checksums[i]);
  }
  return entries;
}

// Test oracle: the listing cut the slow, literal way. The whole remaining text is lowered again for each
// entry, the three values come from ExtractBetween on the remaining text, then the text goes up to and
// including the first "</li>", or only four bytes when there is none.
std::vector<Entry> OracleEntries(std::string text) {
  std::vector<Entry> entries;
  for (;;) {
    const std::string lowered = LowerAnsi(text);
    if (lowered.find("<li>") == std::string::npos) break;
    std::string name = ExtractBetween(text, "<li>", " | ");
    std::string size = ExtractBetween(text, " | ", " || ");
    std::string checksum = ExtractBetween(text, " || ", "</li>");
    const std::size_t end = lowered.find("</li>");
    text.erase(0, end != std::string::npos ? end + 5 : 4);
    entries.emplace_back(std::move(name), std::move(size), std::move(checksum));
  }
  return entries;
}

struct ParseCase {
  std::string label;
  std::string answer;
  std::vector<Entry> entries;
};

TEST(ParseListing, TableOfWellFormedAndMalformedAnswers) {
  const std::string none(kNotFound);
  const std::vector<ParseCase> cases = {
      {"two lines",
       "<li>a.htm | 12 || 3f</li>\r\n<li>b.htm | 7 || 0</li>\r\n",
       {{"a.htm", "12", "3f"}, {"b.htm", "7", "0"}}},
      {"markers in capitals", "<LI>Radio.HTM | 5 || AbC</Li>", {{"Radio.HTM", "5", "AbC"}}},
      {"values not trimmed", "<li> a | 1 || c </li>", {{" a", "1", "c "}}},
      {"line break inside an entry", "<li>a | 1\r\n || c</li>", {{"a", "1\r\n", "c"}}},
      {"no entry", "<html><body>Not here</body></html>", {}},
      {"empty answer", "", {}},
      {"entry without its size separator", "<li>abc</li>", {{"", none, none}}},
      {"missing checksum separator",
       "<li>a | 1</li><li>b | 2 || c</li>",
       {{"a", "1</li><li>b | 2", "c"}, {"b", "2", "c"}}},
      {"middle entry without end marker",
       "<li>a | 1 || x<li>b | 2 || y</li><li>c | 3 || z</li>",
       {{"a", "1", "x<li>b | 2 || y"}, {"c", "3", "z"}}},
      {"last entry without end marker",
       "<li>a | 1 || x</li>\r\n<li>b | 2 || y",
       {{"a", "1", "x"}, {"b", "2", ""}}},
      {"last entry read again while its <li> stays",
       "12345678<li>b | 2 || y",
       {{"b", "2", ""}, {"b", "2", ""}, {"b", "2", ""}}},
      {"separators before the entry", "a | b || c <li>n | 1 || k</li>", {{"n", "b", "c <li>n | 1 || k"}}},
      {"repeats change as the text passes a marker", "ab | c <li>n", {{"", "", none}, {"", none, none}}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Entries(ParseListing(c.answer)), c.entries) << c.label;
    EXPECT_EQ(OracleEntries(c.answer), c.entries) << "oracle: " << c.label;
  }
}

TEST(ParseListing, AgreesWithTheLiteralCuttingOnRandomAnswers) {
  const std::vector<std::string> fragments = {
      "<li>",  "<LI>", "<lI>", "</li>", "</LI>", "</Li>", " | ",           " || ",
      " ||| ", "|",    " ",    "<l",    "i>",    "</",    "li>",           "<li",
      "a",     "B",    "\xC9", "\r\n",  "x",     "1234",  "xxxxxxxxxxxxx", "<li>f | 10 || ab</li>"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string answer;
    for (int n = length(random); n > 0; --n) answer += fragments[pick(random)];
    ASSERT_EQ(Entries(ParseListing(answer)), OracleEntries(answer)) << "answer: " << answer;
  }
}

const std::string kAgent = "OVLUpdate/2.1 (Linux 6.1)";
constexpr auto kLimit = 250ms;

TEST(ListServerDirectory, ListsTheServerFolder) {
  TempDir root;
  root.Write("liste_radio/a.htm", "hello");
  root.Write("liste_radio/b b.htm", "0123456789");
  TestHttpServer server(root.Path());
  const auto listing = ListServerDirectory(server.BaseUrl() + "/liste_radio/", kAgent, kLimit);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Entries(*listing),
            (std::vector<Entry>{{"a.htm", "5", "3610a686"}, {"b b.htm", "10", "a684c7c6"}}));
  ASSERT_EQ(server.CountRequests("/liste_radio/listfiles.php"), 1);
  EXPECT_EQ(server.Requests()[0].userAgent, "OVLUpdate/2.1 (Linux 6.1)");
}

TEST(ListServerDirectory, ErrorStatusGivesAnEmptyListingAndSilenceNothing) {
  TestHttpServer server;
  server.SetBehaviour("/soft/listfiles.php", Behaviour{.status = 500, .body = "<li>a | 1 || 2</li>"});
  server.SetBehaviour("/logo/listfiles.php", Behaviour{.delay = 30s, .body = "<li>a | 1 || 2</li>"});
  const auto failed = ListServerDirectory(server.BaseUrl() + "/soft/", kAgent, kLimit);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->Count(), 0);
  EXPECT_FALSE(ListServerDirectory(server.BaseUrl() + "/logo/", kAgent, kLimit).has_value());
  EXPECT_EQ(server.CountRequests("/logo/listfiles.php"), 2);
}

}  // namespace
}  // namespace ovl::net
