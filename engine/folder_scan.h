// The listing of a local folder: each regular file's name (as on disk and lower-cased) and checksum text, and
// when asked for, its size and SHA-256.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/sha256.h"

namespace ovl {

struct LocalListing {
  std::vector<std::string> names;      // lower-cased (Windows-1252), what comparisons use
  std::vector<std::string> diskNames;  // as on disk
  std::vector<std::string> checksums;  // checksum texts
  // With the SHA-256 asked for, each file's size and SHA-256 (nothing for a file that cannot be read whole);
  // empty otherwise.
  std::vector<std::optional<FileSha256>> sha256s;
  int Count() const { return static_cast<int>(names.size()); }
};

// Regular files of `folder` (ending with '/'), in name order; a missing folder gives an empty listing. With
// `withSha256`, each file's SHA-256 is computed in the same read as its checksum.
LocalListing ScanLocalFolder(const std::string& folder, bool withSha256 = false);

}  // namespace ovl
