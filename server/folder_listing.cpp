/*
 * Turns a folder of an update tree into the text of its listing. ListFolder collects and sorts the
 * entries, sets aside links that leave the tree and names that cannot be carried, then sums each
 * remaining file, through the cache when one is given or directly with SumFile; Text formats the
 * result. ChecksumCache guards its entries with one mutex, which it releases while a file is read.
 * RewrittenOnInstall stands apart and looks at a file's line ends.
 */
#include "server/folder_listing.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/update_tree.h"
#include "server/listing_format.h"

namespace ovl::server {
namespace {

namespace fs = std::filesystem;

// A tree holds a few thousand files at most; past this the cache starts afresh rather than keep the sums of
// files long gone.
constexpr std::size_t kMaxCachedFiles = 100'000;

}  // namespace

bool RewrittenOnInstall(const std::string& name, const fs::path& path) {
  if (!IsTextFileName(name)) return false;
  bool hasCr = false;
  bool hasLf = false;
  // The first CR settles the answer: no need to read further.
  ReadInPieces(path.string(), [&](const char* data, std::size_t size) {
    // Plain assignment is enough here, as the read stops at the first piece with a CR. hasLf has
    // to accumulate, since a later piece may hold no line feed.
    hasCr = std::memchr(data, '\r', size) != nullptr;
    hasLf = hasLf || std::memchr(data, '\n', size) != nullptr;
    return !hasCr;
  });
  return hasLf && !hasCr;
}

std::optional<FileSum> SumFile(const fs::path& path) {
  FileSum sum;
  const bool whole = ReadInPieces(path.string(), [&sum](const char* data, std::size_t size) {
    // The running CRC is passed back in with each piece, so the result does not depend on where
    // the pieces are cut.
    sum.crc = Crc32(sum.crc, data, size);
    sum.size += size;
    return true;
  });
  if (!whole) return std::nullopt;
  return sum;
}

std::optional<FileSum> ChecksumCache::Sum(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return std::nullopt;
  const fs::file_time_type modified = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  const std::string key = path.string();
  {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found != entries_.end() && found->second.size == size && found->second.modified == modified) {
      return found->second.sum;
    }
  }
  const std::optional<FileSum> sum = SumFile(path);
  // A file that changed while it was read is summed again next time.
  if (!sum || sum->size != size) return sum;
  // An edit that keeps the length passes the size test, so the time is compared too. On a mismatch
  // the caller still gets the sum, but it is not stored under a time it may not belong to.
  const fs::file_time_type after = fs::last_write_time(path, error);
  if (error || after != modified) return sum;
  const std::lock_guard lock(mutex_);
  if (entries_.size() >= kMaxCachedFiles) entries_.clear();
  entries_[key] = Entry{size, modified, *sum};
  return sum;
}

std::string FolderListing::Text() const {
  std::string text;
  for (const ListedFile& file : files) text += ListingLine(file.name, file.sum.size, file.sum.crc);
  return text;
}

bool IsInside(const fs::path& root, const fs::path& path) {
  // Paths are compared component by component, not as text: for the root /srv/tree, /srv/tree2/a
  // differs at "tree2" and is outside, although the string begins the same way.
  const auto [rootEnd, pathEnd] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  (void)pathEnd;
  return rootEnd == root.end();
}

FolderListing ListFolder(const fs::path& root, const fs::path& folder, ChecksumCache* cache) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name == kListingScript || name.starts_with(".")) continue;
    entries.push_back(*it);
  }
  // Byte order, as strcmp gives it: the same order whatever the locale.
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().string() < b.path().filename().string();
  });

  FolderListing listing;
  for (const fs::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    std::error_code typeError;
    // This test follows links, so a link to a regular file passes and needs the symlink check
    // below.
    if (!entry.is_regular_file(typeError)) continue;  // folders, devices, broken links
    if (entry.is_symlink(typeError)) {
      const fs::path target = fs::canonical(entry.path(), typeError);
      if (typeError || !IsInside(root, target)) {
        listing.outside.push_back({std::move(name), "lien vers un fichier hors de l'arborescence"});
        continue;
      }
    }
    // The name is checked before the sum, so a refused name costs no read of the file.
    if (std::optional<std::string> problem = ListingNameProblem(name)) {
      listing.refused.push_back({std::move(name), std::move(*problem)});
      continue;
    }
    const std::optional<FileSum> sum = cache ? cache->Sum(entry.path()) : SumFile(entry.path());
    if (!sum) {
      listing.refused.push_back({std::move(name), "fichier illisible"});
      continue;
    }
    listing.files.push_back({std::move(name), *sum});
  }
  return listing;
}

}  // namespace ovl::server
