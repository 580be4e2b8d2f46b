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
    int totalKo;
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
      {"size texts",
       Local({}),
       Remote(
           {{"a", "12345", "1"}, {"b", "999", "1"}, {"c", "abc", "1"}, {"d", "-2500", "1"}, {"e", "", "1"}}),
       {"a", "b", "c", "d", "e"},
       10},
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
    const DownloadSelection selection = SelectDownloads(c.local, c.remote);
    EXPECT_EQ(selection.downloadList, c.selected) << c.what;
    EXPECT_EQ(selection.fileCount, static_cast<int>(c.selected.size())) << c.what;
    EXPECT_EQ(selection.totalKo, c.totalKo) << c.what;
  }
}

TEST(DownloadSelectionTest, HugeSizesDoNotOverflowTheTotal) {
  const DownloadSelection selection =
      SelectDownloads(Local({}), Remote({{"a", "99999999999999", "1"}, {"b", "99999999999999", "1"}}));
  EXPECT_EQ(selection.fileCount, 2);
  EXPECT_GT(selection.totalKo, 0);
}

TEST(DownloadSelectionTest, UnsafeNamesAreSkippedWithALogLine) {
  std::vector<std::string> lines;
  log::SetSink([&lines](const std::string& line) { lines.push_back(line); });
  log::SetEnabled(true);
  const DownloadSelection selection =
      SelectDownloads(Local({}), Remote({{"../evil.exe", "1", "1"}, {"", "1", "1"}, {"ok.htm", "1", "1"}}));
  log::SetEnabled(false);
  log::SetSink({});

  EXPECT_EQ(selection.downloadList, (Names{"ok.htm"}));
  int unsafeLines = 0;
  for (const std::string& line : lines) unsafeLines += line.find("unsafe") != std::string::npos;
  EXPECT_EQ(unsafeLines, 2);
}

}  // namespace
}  // namespace ovl
