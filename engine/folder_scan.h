// The listing of a local folder: each regular file's name (as on disk and lower-cased) and checksum text.
#pragma once

#include <string>
#include <vector>

namespace ovl {

struct LocalListing {
  std::vector<std::string> names;      // lower-cased (Windows-1252), what comparisons use
  std::vector<std::string> diskNames;  // as on disk
  std::vector<std::string> checksums;  // checksum texts
  int Count() const { return static_cast<int>(names.size()); }
};

// Regular files of `folder` (ending with '/'), in name order; a missing folder gives an empty listing.
LocalListing ScanLocalFolder(const std::string& folder);

}  // namespace ovl
