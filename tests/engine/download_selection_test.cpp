/*
 * Checks how a server's listing and a scan of the local folder become the list of files to fetch.
 * Without an index, an entry is taken when its name is missing locally or its checksum text
 * differs, unless its name is reserved or unsafe or it cannot be verified. With a signed index,
 * the index names the files and their SHA-256 decides which are current. Small builders fill the
 * listings, whose parallel vectors are matched by position.
 */
#include "engine/download_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/log.h"
#include "base/text_utils.h"

namespace ovl {
namespace {

using Names = std::vector<std::string>;

// One row of a server listing. Size and checksum stay text, as SelectDownloads gets them, so that
// malformed values can be written in the tables.
struct Entry {
  std::string name, size, checksum;
};

// Builds a scan made without SHA-256, so sha256s stays empty. Callers must give names already
// lower-cased: the same text goes into names and diskNames, and nothing here lowers it.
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

// Names match without regard to case, and the server's spelling goes on the list. Checksums
// compare as text, so "CBF43926" against "cbf43926" means a download although the number is the
// same. With two local entries for "x", the first, "1", is the one compared: the remote "1" is
// current and the remote "2" is fetched.
TEST(DownloadSelectionTest, SelectsMissingOrDifferentFiles) {
  const struct {
    const char* what;
    LocalListing local;
    net::ServerListing remote;
    Names selected;
    // Each size is divided by 1000 and cut before it is added: 12345, 999, 2000 and 3000 give 12 +
    // 0 + 2 + 3 = 17, where dividing their sum of 18344 would give 18.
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
  // 2147483647000 bytes are 2147483647 Ko, already the largest signed 32-bit number, so the second
  // file would overflow such a total. The third is cut from 99999999999999 to 99999999999. The LL
  // makes the expected product 64-bit too.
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
    // The well-formed "b" shows that one bad entry does not stop the rest. Its 10 bytes count as 0
    // Ko, so the total must be 0; the size of -2500, if it were added, would show as -2.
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

// A size may go past 32 bits. A checksum is read from at most eight hexadecimal digits in either
// case: nine digits, a 0x prefix or a trailing space give nullopt. A leading zero is accepted
// here, although it makes a difference when checksums are compared as text.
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
      {"versions.txt", false, false, false},
      {"VERSIONS.TXT", false, false, false},
      {"Ondaleo.ini", false, false, false},
      {"ondaleo.INI", false, false, false},
      {"temp.tmp", false, false, false},
      {"Temp.TMP", false, false, false},
      {"fichier_tmp.tmp", false, false, false},
      {"FICHIER_TMP.tmp", false, false, false},
      {"haut.htm", false, false, false},
      {"version.txt", false, false, false},
      {".ovlupdate-tmp.haut.htm.a1B2c3", false, false, false},
      {"ovlupdate.exe", false, false, true},
      {"OVLUpdate.exe", false, false, true},
      {"Ondaleo.exe", true, true, true},
      {"versions.txt.bak", true, true, true},
      {"ondaleo.ini.htm", true, true, true},
  };
  for (const auto& c : cases) {
    // The local listing is empty and the entry's size and checksum are readable, so a count of 0
    // can come from the name alone.
    const net::ServerListing remote = Remote({{c.name, "10", "1"}});
    EXPECT_EQ(SelectDownloads(Local({}), remote, Batch::Radios).fileCount, c.radios ? 1 : 0) << c.name;
    EXPECT_EQ(SelectDownloads(Local({}), remote, Batch::Logos).fileCount, c.logos ? 1 : 0) << c.name;
    EXPECT_EQ(SelectDownloads(Local({}), remote, Batch::Software).fileCount, c.software ? 1 : 0) << c.name;
  }
}

TEST(DownloadSelectionTest, UnsafeNamesAreSkippedWithALogLine) {
  std::vector<std::string> lines;
  // The sink keeps a reference to lines, so it must be dropped before the test ends; a later log
  // line would write into a destroyed vector.
  log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
  log::SetEnabled(true);
  const DownloadSelection selection = SelectDownloads(
      Local({}), Remote({{"../evil.exe", "1", "1"}, {"", "1", "1"}, {"ok.htm", "1", "1"}}), Batch::Radios);
  log::SetEnabled(false);
  log::SetSink({});

  EXPECT_EQ(selection.downloadList, (Names{"ok.htm"}));
  int unsafeLines = 0;
  // The comparison gives a bool that adds 1 for a match. Two are due, for "../evil.exe" and for
  // the empty name; other lines do not count.
  for (const std::string& line : lines) unsafeLines += line.find("unsafe") != std::string::npos;
  EXPECT_EQ(unsafeLines, 2);
}

std::string CrcText(std::string_view bytes) {
  return ChecksumText(Crc32(0, bytes.data(), bytes.size()));
}

// A local folder scanned with the SHA-256: each file's bytes, or nothing for one that cannot be read.
LocalListing SignedScan(const std::vector<std::pair<std::string, std::optional<std::string>>>& files) {
  // The four vectors grow together, so an unreadable file still takes its place, with checksum "0"
  // and no SHA-256. Names are lowered as in a real scan, which lets "ONDALEO.EXE" match the
  // indexed "Ondaleo.exe".
  LocalListing listing;
  for (const auto& [name, bytes] : files) {
    listing.names.push_back(LowerAnsi(name));
    listing.diskNames.push_back(name);
    listing.checksums.push_back(bytes ? CrcText(*bytes) : "0");
    listing.sha256s.push_back(bytes ? std::optional<FileSha256>(FileSha256{bytes->size(), *Sha256Of(*bytes)})
                                    : std::nullopt);
  }
  return listing;
}

// With a signed index the index decides what the batch is and whether a local file is current: a listing can
// neither keep a signed file back (by listing the old file's checksum, or by leaving it out) nor add one.
TEST(DownloadSelectionTest, WithASignedIndexItsFilesAreJudgedByTheirSha256) {
  // Both programme texts are 13 bytes long, so the size cannot tell the old one from the signed
  // one; the digest has to.
  const std::string signedExe = "programme 2.2";
  const std::string oldExe = "programme 2.1";
  const std::string readme = "lisez-moi";
  SignedIndex index;
  const auto add = [&index](const char* folder, const char* name, std::string_view bytes) {
    index.files.push_back({folder, name, bytes.size(), *Sha256Of(bytes)});
  };
  add("soft/", "Ondaleo.exe", signedExe);
  add("soft/", "lisez.txt", readme);
  add("soft/", "versions.txt", "owned");  // the update manager's own: refused even signed
  add("soft/", "..", "unsafe");
  // Indexed under another folder, so it must not be fetched in the software batch even when that
  // batch's listing names it.
  add("liste_radio/", "pirate.exe", "another folder's");
  const Entry listedExe{"Ondaleo.exe", "13", CrcText(signedExe)};
  const Entry listedReadme{"lisez.txt", "9", CrcText(readme)};

  // The expected names follow the index in order and spelling, not the listing: in the last case
  // "LISEZ.TXT" and "lisez.txt" both stand before "Ondaleo.exe", yet "Ondaleo.exe" comes first and
  // "lisez.txt" comes once.
  const struct {
    const char* what;
    LocalListing local;
    net::ServerListing remote;
    Names selected;
  } cases[] = {
      {"the old bytes, the listing claiming the old checksum current",
       SignedScan({{"Ondaleo.exe", oldExe}, {"lisez.txt", readme}}),
       Remote({{"Ondaleo.exe", "13", CrcText(oldExe)}, listedReadme}),
       {"Ondaleo.exe"}},
      {"signed files the listing leaves out are fetched",
       SignedScan({{"Ondaleo.exe", oldExe}}),
       Remote({}),
       {"Ondaleo.exe", "lisez.txt"}},
      {"the signed bytes, under any case, whatever checksum the listing claims",
       SignedScan({{"ONDALEO.EXE", signedExe}, {"lisez.txt", readme}}),
       Remote({{"Ondaleo.exe", "13", "1234"}, listedReadme}),
       {}},
      {"a local file that cannot be read, one of another size",
       SignedScan({{"Ondaleo.exe", std::nullopt}, {"lisez.txt", readme + " "}}),
       Remote({listedExe, listedReadme}),
       {"Ondaleo.exe", "lisez.txt"}},
      {"listing-only entries and unusable listed checksums",
       SignedScan({}),
       Remote({{"pirate.exe", "10", "1"},
               {"LISEZ.TXT", "9", "2"},
               {"versions.txt", "5", "3"},
               {"lisez.txt", "beaucoup", "zz"},
               {"Ondaleo.exe", "1", CrcText(signedExe)}}),
       {"Ondaleo.exe", "lisez.txt"}},
  };
  for (const auto& c : cases) {
    const DownloadSelection selection = SelectDownloads(c.local, c.remote, Batch::Software, index);
    EXPECT_EQ(selection.downloadList, c.selected) << c.what;
    EXPECT_TRUE(selection.unverifiable.empty()) << c.what;
    std::vector<std::uint64_t> sizes;
    std::vector<Sha256Digest> sha256s;
    for (const std::string& name : c.selected) {
      // Size and digest are due from the index, in step with the selected names: in the last case
      // the listing gives "Ondaleo.exe" 1 byte, but 13 is expected. Find's result is used
      // unchecked, so a name written in selected must be in the index under "soft/".
      sizes.push_back(index.Find("soft/", name)->size);
      sha256s.push_back(index.Find("soft/", name)->sha256);
    }
    EXPECT_EQ(selection.sizes, sizes) << c.what;
    EXPECT_EQ(selection.sha256s, sha256s) << c.what;
  }
}

// What the index does not name is skipped with a line on the log, never failing the batch; without an index
// nothing changes: the listing decides, and no SHA-256 is asked for.
TEST(DownloadSelectionTest, ListingEntriesTheIndexDoesNotNameAreLoggedAndLeft) {
  SignedIndex index;
  index.files.push_back({"soft/", "Ondaleo.exe", 4, *Sha256Of("2.2!")});
  std::vector<std::string> lines;
  log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
  log::SetEnabled(true);
  const net::ServerListing remote = Remote({{"pirate.exe", "10", "1"}, {"Ondaleo.exe", "4", "2"}});
  const DownloadSelection selection = SelectDownloads(SignedScan({}), remote, Batch::Software, index);
  log::SetEnabled(false);
  log::SetSink({});

  EXPECT_EQ(selection.downloadList, Names{"Ondaleo.exe"});
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), "Skipped pirate.exe: not in the signed index, never fetched"),
      1);
  // The same listing without the index: both entries are missing locally and have a readable size
  // and checksum, so both are taken, "pirate.exe" included.
  const DownloadSelection unsignedSelection = SelectDownloads(Local({}), remote, Batch::Software);
  EXPECT_EQ(unsignedSelection.downloadList, (Names{"pirate.exe", "Ondaleo.exe"}));
  EXPECT_TRUE(unsignedSelection.sha256s.empty());
}

}  // namespace
}  // namespace ovl
