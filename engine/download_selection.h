// Which files of a server folder to download: missing locally or with another checksum, and, when a signed
// index vouches for the update, only those it names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "engine/folder_scan.h"
#include "engine/run_events.h"
#include "net/listing.h"
#include "records/signed_index.h"

namespace ovl {

struct DownloadSelection {
  // Names as the server writes them, in listing order; with a signed index, as the index writes them, in its
  // order.
  std::vector<std::string> downloadList;
  // The size of each, in the same order: the signed index's when there is one, otherwise the listed one.
  std::vector<std::uint64_t> sizes;
  // The listed checksum of each, in the same order; 0 with a signed index, whose SHA-256 checks instead.
  std::vector<std::uint32_t> checksums;
  // With a signed index, the SHA-256 it gives each file, in the same order; empty without one.
  std::vector<Sha256Digest> sha256s;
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

// Whether a listed name is a file the update manager itself owns in `batch`: those of kOwnedFileNames (the
// versions record, the user's settings, the temporary download, the staging folder, the set-aside update
// manager, the radio page...), the temporary files of its replacements, and outside the software batch the
// update manager itself. The server has no say over them.
bool IsOwnedFileName(std::string_view name, Batch batch);

// The folder of the update tree a batch is fetched from ("liste_radio/", "liste_radio/logo/", "soft/").
const char* TreeFolderOf(Batch batch);

// Without a signed index, selects, in listing order, every safe entry that the updater does not own in
// `batch` and that has no local file of that name (the first equal name wins) or a different checksum text.
// Linear in the two listings. Unsafe and owned names are skipped with a line on the log; selected entries
// without a usable size or checksum go to `unverifiable` instead of the download list.
//
// With a signed `index`, the batch's files are the index's files of the batch's folder, in its order, and
// the listing has no say over which: a file is up to date when the local file of that name (without regard
// to case) has the index's size and SHA-256 (`local` scanned with them), and selected otherwise, whether the
// listing lists it or not, with the index's size and SHA-256. A listing entry the index does not name (batch
// folder and exact name) is skipped with a line on the log. The listing's checksum plays no part (the
// selection's checksum is 0): the index's SHA-256 checks the bytes. Unsafe and owned names are refused even
// when the index names them.
DownloadSelection SelectDownloads(const LocalListing& local, const net::ServerListing& remote, Batch batch,
                                  const std::optional<SignedIndex>& index = std::nullopt);

}  // namespace ovl
