#include "engine/folder_scan.h"

#include "base/crc32.h"
#include "base/file_checksums.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "platform/file_replace.h"

namespace ovl {

LocalListing ScanLocalFolder(const std::string& folder) {
  LocalListing listing;
  listing.diskNames = platform::ListRegularFiles(folder);
  for (const std::string& name : listing.diskNames) listing.names.push_back(LowerAnsi(name));
  for (const std::uint32_t crc : FileChecksums(folder, listing.diskNames))
    listing.checksums.push_back(ChecksumText(crc));
  OVL_LOG("Scanned " + Cp1252ToUtf8(folder) + ": " + std::to_string(listing.Count()) + " files");
  return listing;
}

}  // namespace ovl
