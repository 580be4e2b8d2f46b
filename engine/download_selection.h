// Which files of a server folder to download: missing locally or with another checksum.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/folder_scan.h"
#include "engine/run_events.h"
#include "net/listing.h"

namespace ovl {

struct DownloadSelection {
  std::vector<std::string> downloadList;  // names as the server writes them, in listing order
  std::vector<std::uint64_t> sizes;       // the listed size of each, in the same order
  std::vector<std::uint32_t> checksums;   // the listed checksum of each, in the same order
  int fileCount = 0;
  std::int64_t totalKo = 0;     // sum of (size / 1000)
  std::int64_t totalBytes = 0;  // sum of the sizes (bounded far below overflow)
  // Entries that differ from the local folder but whose size or checksum cannot be checked: never
  // downloaded, and the batch cannot be completed.
  std::vector<std::string> unverifiable;
};

// A listed size: a number that is not negative (what the leading number of the text says). Nothing for a
// size that gives no bound.
std::optional<std::uint64_t> ListedSize(std::string_view text);
// A listed checksum: one to eight hexadecimal digits, any case. Nothing for one that checks nothing.
std::optional<std::uint32_t> ListedChecksum(std::string_view text);

// Whether a listed name is a file the update manager itself owns in `batch`: the versions record, the
// user's settings, the temporary download, the set-aside update manager, the radio page, the temporary
// files of its replacements, and outside the software batch the update manager itself. The server has no
// say over them.
bool IsOwnedFileName(std::string_view name, Batch batch);

// Selects, in listing order, every safe entry that the updater does not own in `batch` and that has no local
// file of that name (the first equal name wins) or a different checksum text. Linear in the two listings.
// Unsafe and owned names are skipped with a line on the log; selected entries without a usable size or
// checksum go to `unverifiable` instead of the download list.
DownloadSelection SelectDownloads(const LocalListing& local, const net::ServerListing& remote, Batch batch);

}  // namespace ovl
