/*
 * Lists a folder's regular files, then fills the listing from that one list of disk names:
 * lower-cased names, checksum texts and, on request, sizes with SHA-256s.
 */
#include "engine/folder_scan.h"

#include "base/crc32.h"
#include "base/file_checksums.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "platform/file_replace.h"

namespace ovl {

LocalListing ScanLocalFolder(const std::string& folder, bool withSha256) {
  LocalListing listing;
  listing.diskNames = platform::ListRegularFiles(folder);
  // names[i] and diskNames[i] must stay the same file: FolderNames pairs them by index.
  for (const std::string& name : listing.diskNames) listing.names.push_back(LowerAnsi(name));
  if (withSha256) {
    for (FileDigests& file : FileChecksumsAndSha256s(folder, listing.diskNames)) {
      listing.checksums.push_back(ChecksumText(file.crc));
      listing.sha256s.push_back(std::move(file.sha256));
    }
  } else {
    for (const std::uint32_t crc : FileChecksums(folder, listing.diskNames))
      listing.checksums.push_back(ChecksumText(crc));
  }
  OVL_LOG("Scanned " + Cp1252ToUtf8(folder) + ": " + std::to_string(listing.Count()) + " files");
  return listing;
}

}  // namespace ovl
