#include "net/listing.h"

#include <gtest/gtest.h>

#include <optional>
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

// An address where nothing listens: the port of a server that has been stopped.
std::string ClosedAddress() {
  const TestHttpServer gone;
  return gone.BaseUrl();
}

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

// A listing that was not received is no listing at all, never an empty folder: only an answer in full, even
// one without entries, lists the folder.
TEST(ListServerDirectory, OnlyAnAnswerReceivedInFullIsAListing) {
  TempDir root;
  root.Write("empty/.hidden", "not listed");
  root.Write("local/listfiles.php", "<li>a.htm | 5 || 3610a686</li>\n");
  root.Write("unlisted/a.htm", "hello");
  TestHttpServer server(root.Path());
  server.SetBehaviour("/e503/listfiles.php", Behaviour{.status = 503, .body = "<li>a | 1 || 2</li>"});
  server.SetBehaviour("/e404/listfiles.php", Behaviour{.status = 404});
  server.SetBehaviour("/cut/listfiles.php", Behaviour{.cutShort = true, .body = "<li>a | 1 || 2</li>\n"});
  server.SetBehaviour("/slow/listfiles.php", Behaviour{.delay = 30s, .body = "<li>a | 1 || 2</li>"});
  const struct {
    std::string label;
    std::string folder;
    std::optional<int> entries;  // nothing: not received
  } cases[] = {
      {"error status 503", server.BaseUrl() + "/e503/", std::nullopt},
      {"error status 404", server.BaseUrl() + "/e404/", std::nullopt},
      {"connection closed before the announced end", server.BaseUrl() + "/cut/", std::nullopt},
      {"no answer in time", server.BaseUrl() + "/slow/", std::nullopt},
      {"server unreachable", ClosedAddress() + "/soft/", std::nullopt},
      {"local folder without its listing", root.Path() + "unlisted/", std::nullopt},
      {"local folder that does not exist", root.Path() + "missing/", std::nullopt},
      {"answered, no entry", server.BaseUrl() + "/empty/", 0},
      {"local folder with its listing", root.Path() + "local/", 1},
  };
  for (const auto& c : cases) {
    const std::optional<ServerListing> listing = ListServerDirectory(c.folder, kAgent, kLimit);
    ASSERT_EQ(listing.has_value(), c.entries.has_value()) << c.label;
    if (listing) {
      EXPECT_EQ(listing->Count(), *c.entries) << c.label;
    }
  }
  EXPECT_EQ(server.CountRequests("/slow/listfiles.php"), 2);
}

// About 800 kB ahead of an entry whose 1 MB name has no "</li>": the cutting rule reads that entry again
// every four bytes, 200,000 copies of a megabyte. The listing is refused instead, and what was spent on it
// stays within the bound.
TEST(ReadListing, AHostileAnswerIsRefusedWithinItsMemoryBound) {
  const std::string hostile = std::string(800'000, 'x') + "<li>" + std::string(1'000'000, 'n');
  EXPECT_FALSE(ReadListing(hostile).has_value());
  EXPECT_EQ(ParseListing(hostile).Count(), 0);
  TestHttpServer server;
  server.SetBehaviour("/soft/listfiles.php", Behaviour{.body = hostile});
  EXPECT_FALSE(ListServerDirectory(server.BaseUrl() + "/soft/", kAgent, 5s).has_value());

  // Repeats that stay within the bound are kept, as the cutting rule gives them.
  const std::string fewRepeats = std::string(40, 'x') + "<li>name | 1 || 2";
  const std::optional<ServerListing> kept = ReadListing(fewRepeats);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(Entries(*kept), OracleEntries(fewRepeats));
  EXPECT_EQ(kept->Count(), 11);

  // A large honest listing is far from the bound.
  std::string honest;
  for (int i = 0; i < 100000; ++i) honest += "<li>" + std::to_string(i) + " | 1 || 0</li>\n";
  const std::optional<ServerListing> all = ReadListing(honest);
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->Count(), 100000);
}

}  // namespace
}  // namespace ovl::net
