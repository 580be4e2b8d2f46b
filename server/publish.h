// `ovlupdate-server publish`: static "listfiles.php" listings for an update tree, after checking it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/signed_index.h"

namespace ovl::server {

// Checks `root`/versions.txt and every file of the tree's folders (and of `extraFolders`, relative to the
// root); when nothing is wrong, writes each folder's "listfiles.php" (by a temporary file renamed into
// place). Otherwise writes nothing. Reports to `out` what was written and to `err` what is wrong, in French.
// Returns the exit status: 0 written, 1 refused.
int Publish(const std::string& root, const std::vector<std::string>& extraFolders, std::ostream& out,
            std::ostream& err);

// What `publish --sign` adds: the signed index at the root, written after the listings.
struct IndexSigning {
  std::vector<SecretKey> keys;       // each signs the index (several while a key is being replaced)
  std::optional<int> expiresInDays;  // none: the index never expires
  std::int64_t now = 0;              // seconds since 1970 UTC
};

// Publish, and with `signing` the signed index binding versions.txt and every listed file of the tree's
// folders (the further folders are not bound: the update manager never reads them). Its publication number
// is the larger of the previous index's plus one and `now`, so that it grows even when the previous index is
// lost; a previous index that does not read refuses the publication (its number is unknown).
int Publish(const std::string& root, const std::vector<std::string>& extraFolders,
            const IndexSigning* signing, std::ostream& out, std::ostream& err);

}  // namespace ovl::server
