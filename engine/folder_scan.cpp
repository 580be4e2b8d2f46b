#include "engine/folder_scan.h"

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "platform/file_replace.h"

namespace ovl {

LocalListing ScanLocalFolder(const std::string& folder) {
  LocalListing listing;
  PieceReader reader;  // one buffer for the whole folder
  for (std::string& name : platform::ListRegularFiles(folder)) {
    listing.checksums.push_back(ChecksumText(FileChecksum(folder + name, reader)));
    listing.names.push_back(LowerAnsi(name));
    listing.diskNames.push_back(std::move(name));
  }
  OVL_LOG("Scanned " + Cp1252ToUtf8(folder) + ": " + std::to_string(listing.Count()) + " files");
  return listing;
}

}  // namespace ovl
