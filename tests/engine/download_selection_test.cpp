#include "engine/download_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"

namespace ovl {
namespace {

using Names = std::vector<std::string>;

struct Entry {
  std::string name, size, checksum;
};

LocalListing Local(const std::vector<std::pair<std::string, std::string>>& files) {
  LocalListing listing;
  for (const auto& [lowered, checksum] : files) {
    listing.names.push_back(lowered);
    listing.diskNames.push_back(lowered);
    listing.checksums.push_back(checksum);
  }
  return listing;
}

net::ServerListing Remote(const std::vector<Entry>& entries) {
  net::ServerListing listing;
  for (const Entry& e : entries) {
    listing.names.push_back(e.name);
    listing.sizes.push_back(e.size);
    listing.checksums.push_back(e.checksum);
  }
  return listing;
}

TEST(DownloadSelectionTest, SelectsMissingOrDifferentFiles) {
  const struct {
    const char* what;
    LocalListing local;
    net::ServerListing remote;
    Names selected;
    std::int64_t totalKo;
  } cases[] = {
      {"missing local folder: all but version.txt and haut.htm, in listing order",
       Local({}),
       Remote({{"b.htm", "2000", "1"},
               {"Version.TXT", "1000", "2"},
               {"HAUT.HTM", "1000", "3"},
               {"a.gif", "3000", "4"}}),
       {"b.htm", "a.gif"},
       5},
      {"same name in another case, same checksum",
       Local({{"logo1.gif", "abc"}}),
       Remote({{"LOGO1.gif", "1", "abc"}}),
       {},
       0},
      {"same name in another case, other checksum",
       Local({{"logo1.gif", "abc"}}),
       Remote({{"Logo1.GIF", "1000", "abd"}}),
       {"Logo1.GIF"},
       1},
      {"checksum texts compare exactly",
       Local({{"a", "cbf43926"}, {"b", "6b9df6f"}}),
       Remote({{"a", "0", "CBF43926"}, {"b", "0", "06b9df6f"}}),
       {"a", "b"},
       0},
      {"size texts: a number, its leading number",
       Local({}),
       Remote({{"a", "12345", "1"}, {"b", "999", "1"}, {"c", "2000 octets", "1"}, {"d", " 3000", "1"}}),
       {"a", "b", "c", "d"},
       17},
      {"duplicate server names are each looked at",
       Local({{"x", "1"}}),
       Remote({{"x", "1000", "2"}, {"X", "1000", "2"}, {"y", "1000", "1"}, {"y", "1000", "1"}}),
       {"x", "X", "y", "y"},
       4},
      {"the first equal local name wins",
       Local({{"x", "1"}, {"x", "2"}}),
       Remote({{"x", "0", "1"}, {"x", "0", "2"}}),
       {"x"},
       0},
  };
  for (const auto& c : cases) {
    const DownloadSelection selection = SelectDownloads(c.local, c.remote, Batch::Radios);
    EXPECT_EQ(selection.downloadList, c.selected) << c.what;
    EXPECT_TRUE(selection.unverifiable.empty()) << c.what;
    EXPECT_EQ(selection.fileCount, static_cast<int>(c.selected.size())) << c.what;
    EXPECT_EQ(selection.totalKo, c.totalKo) << c.what;
  }
}

TEST(DownloadSelectionTest, HugeSizesDoNotOverflowTheTotal) {
  const DownloadSelection selection = SelectDownloads(
      Local({}),
      Remote({{"a", "2147483647000", "1"}, {"b", "2147483647000", "1"}, {"c", "99999999999999", "1"}}),
      Batch::Software);
  EXPECT_EQ(selection.fileCount, 3);
  EXPECT_EQ(selection.totalKo, 2 * 2147483647LL + 99999999999LL);
}

// A size that gives no bound or a checksum that checks nothing: such a body could be anything, of any length.
TEST(DownloadSelectionTest, EntriesThatCannotBeVerifiedAreNeverDownloaded) {
  const struct {
    const char* what;
    Entry entry;
  } cases[] = {
      {"size without number", {"a", "abc", "1"}},
      {"negative size", {"a", "-2500", "1"}},
      {"empty size", {"a", "", "1"}},
      {"size marker missing", {"a", "Introuvable", "1"}},
      {"checksum not hexadecimal", {"a", "10", "xyz"}},
      {"checksum with a sign", {"a", "10", "-1"}},
      {"empty checksum", {"a", "10", ""}},
      {"checksum of nine digits", {"a", "10", "123456789"}},
  };
  for (const auto& c : cases) {
    const DownloadSelection selection =
        SelectDownloads(Local({}), Remote({c.entry, {"b", "10", "ABCDEF01"}}), Batch::Logos);
    EXPECT_EQ(selection.downloadList, Names{"b"}) << c.what;
    EXPECT_EQ(selection.unverifiable, Names{"a"}) << c.what;
    EXPECT_EQ(selection.totalKo, 0) << c.what;
  }
  // An entry that is up to date needs no check.
  EXPECT_TRUE(SelectDownloads(Local({{"a", "xyz"}}), Remote({{"a", "abc", "xyz"}}), Batch::Logos)
                  .unverifiable.empty());
}

TEST(DownloadSelectionTest, ListedSizesAndChecksumsRead) {
  EXPECT_EQ(ListedSize("0"), 0u);
  EXPECT_EQ(ListedSize("2147483647000"), 2147483647000u);
  EXPECT_EQ(ListedSize("-1"), std::nullopt);
  EXPECT_EQ(ListedSize("x1"), std::nullopt);
  EXPECT_EQ(ListedChecksum("0"), 0u);
  EXPECT_EQ(ListedChecksum("CBF43926"), 0xCBF43926u);
  EXPECT_EQ(ListedChecksum("06b9df6f"), 0x06b9df6fu);
  EXPECT_EQ(ListedChecksum("fffffffff"), std::nullopt);
  EXPECT_EQ(ListedChecksum("0x1"), std::nullopt);
  EXPECT_EQ(ListedChecksum("1 "), std::nullopt);
}

// What the update manager owns is never taken from a listing, in any letter case; the new update manager
// comes from the software folder only.
TEST(DownloadSelectionTest, TheUpdatersOwnFilesAreNeverSelected) {
  const struct {
    std::string name;
    bool radios, logos, software;  // selected in that batch
  } cases[] = {
      {"versions.txt", false, false, false},     {"VERSIONS.TXT", false, false, false},
      {"Ondaleo.ini", false, false, false},      {"ondaleo.INI", false, false, false},
      {"temp.tmp", false, false, false},         {"Temp.TMP", false, false, false},
      {"fichier_tmp.tmp", false, false, false},  {"FICHIER_TMP.tmp", false, false, false},
      {"haut.htm", false, false, false},         {"version.txt", false, false, false},
      {".haut.htm.a1B2c3", false, false, false}, {"ovlupdate.exe", false, false, true},
      {"OVLUpdate.exe", false, false, true},     {"Ondaleo.exe", true, true, true},
      {"versions.txt.bak", true, true, true},    {"ondaleo.ini.htm", true, true, true},
  };
  for (const auto& c : cases) {
    const net::ServerListing remote = Remote({{c.name, "10", "1"}});
    EXPECT_EQ(SelectDownloads(Local({}), remote, Batch::Radios).fileCount, c.radios ? 1 : 0) << c.name;
    EXPECT_EQ(SelectDownloads(Local({}), remote, Batch::Logos).fileCount, c.logos ? 1 : 0) << c.name;
    EXPECT_EQ(SelectDownloads(Local({}), remote, Batch::Software).fileCount, c.software ? 1 : 0) << c.name;
  }
}

TEST(DownloadSelectionTest, UnsafeNamesAreSkippedWithALogLine) {
  std::vector<std::string> lines;
  log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
  log::SetEnabled(true);
  const DownloadSelection selection = SelectDownloads(
      Local({}), Remote({{"../evil.exe", "1", "1"}, {"", "1", "1"}, {"ok.htm", "1", "1"}}), Batch::Radios);
  log::SetEnabled(false);
  log::SetSink({});

  EXPECT_EQ(selection.downloadList, (Names{"ok.htm"}));
  int unsafeLines = 0;
  for (const std::string& line : lines) unsafeLines += line.find("unsafe") != std::string::npos;
  EXPECT_EQ(unsafeLines, 2);
}

// With a signed index, only what it names in the batch's folder, by exact name, is fetched, with its size and
// SHA-256; what it does not name is skipped (logged), never failing the batch.
TEST(DownloadSelectionTest, WithASignedIndexOnlyItsFilesAreSelected) {
  const auto file = [](const char* folder, const char* name, std::uint64_t size, unsigned char mark) {
    IndexedFile indexed{folder, name, size, {}};
    indexed.sha256.fill(mark);
    return indexed;
  };
  SignedIndex index;
  index.files = {file("soft/", "Ondaleo.exe", 4096, 1), file("soft/", "lisezmoi.txt", 16, 2),
                 file("liste_radio/", "pirate.exe", 10, 3), file("soft/", "vieux.htm", 5, 4)};
  std::vector<std::string> lines;
  log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
  log::SetEnabled(true);
  const DownloadSelection selection =
      SelectDownloads(Local({{"vieux.htm", "5"}}),
                      Remote({{"pirate.exe", "10", "1"},         // named for another folder only
                              {"LISEZMOI.TXT", "16", "2"},       // the name differs in case
                              {"Ondaleo.exe", "beaucoup", "3"},  // the index gives the size
                              {"absent.dat", "1", "zz"},         // unverifiable, but never fetched anyway
                              {"vieux.htm", "5", "5"},           // up to date
                              {"lisezmoi.txt", "99", "4"}}),     // the index's size wins
                      Batch::Software, index);
  log::SetEnabled(false);
  log::SetSink({});

  EXPECT_EQ(selection.downloadList, (Names{"Ondaleo.exe", "lisezmoi.txt"}));
  EXPECT_EQ(selection.sizes, (std::vector<std::uint64_t>{4096, 16}));
  EXPECT_EQ(selection.sha256s, (std::vector<Sha256Digest>{index.files[0].sha256, index.files[1].sha256}));
  EXPECT_TRUE(selection.unverifiable.empty());
  EXPECT_EQ(selection.totalBytes, 4096 + 16);
  int skipped = 0;
  for (const std::string& line : lines) skipped += line.find("not in the signed index") != std::string::npos;
  EXPECT_EQ(skipped, 3);

  // Without an index nothing changes: the listing decides, and no SHA-256 is asked for.
  const DownloadSelection unsignedSelection =
      SelectDownloads(Local({}), Remote({{"pirate.exe", "10", "1"}}), Batch::Software);
  EXPECT_EQ(unsignedSelection.downloadList, Names{"pirate.exe"});
  EXPECT_TRUE(unsignedSelection.sha256s.empty());
}

}  // namespace
}  // namespace ovl
