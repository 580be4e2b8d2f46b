// Which files of a server folder to download: missing locally or with another checksum.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/folder_scan.h"
#include "net/listing.h"

namespace ovl {

struct DownloadSelection {
  std::vector<std::string> downloadList;  // names as the server writes them, in listing order
  int fileCount = 0;
  int totalKo = 0;  // sum of (size / 1000), a size without number counting 5 bytes
};

// Selects, in listing order, every safe entry whose lower-cased name is not "version.txt" or "haut.htm" and
// that has no local file of that name (the first equal name wins) or a different checksum text. Linear in
// the two listings. Unsafe names are skipped with a line on the log.
DownloadSelection SelectDownloads(const LocalListing& local, const net::ServerListing& remote);

}  // namespace ovl
