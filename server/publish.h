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
// root; names equal but for letter case in the tree's folders are refused); when nothing is wrong, writes
// each folder's "listfiles.php" (by a temporary file renamed into
// place). Otherwise writes nothing. Reports to `out` what was written and to `err` what is wrong, in French.
// Returns the exit status: 0 written, 1 refused.
int Publish(const std::string& root, const std::vector<std::string>& extraFolders, std::ostream& out,
            std::ostream& err);

// How long an index is valid when the publisher does not say: short enough that a mirror freezing
// installations on an old publication is refused within a season, long enough for a quarterly publisher.
inline constexpr int kDefaultExpiryDays = 90;

// What `publish --sign` adds: the signed index at the root, written after the listings.
struct IndexSigning {
  std::vector<SecretKey> keys;       // each signs the index (several while a key is being replaced)
  std::optional<int> expiresInDays;  // none: the index never expires (only when asked for explicitly)
  std::int64_t now = 0;              // seconds since 1970 UTC
};

// Publish, and with `signing` the signed index binding versions.txt and every listed file of the tree's
// folders (the further folders are not bound: the update manager never reads them). Its publication number
// is the larger of `now` and the previous index's plus one, that index counting only when one of the signing
// keys verifies it (said otherwise); none can follow the largest number, which refuses the publication. A
// tree that ships soft/URLs_update.txt is refused unless that list names one of the signing keys.
int Publish(const std::string& root, const std::vector<std::string>& extraFolders,
            const IndexSigning* signing, std::ostream& out, std::ostream& err);

}  // namespace ovl::server
