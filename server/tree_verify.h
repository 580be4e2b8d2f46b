// `ovlupdate-server verify`: checks a published tree the way the update manager with trusted keys sees it,
// for a publisher's own pipeline before a tree goes out.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "records/signed_index.h"

namespace ovl::server {

// Checks that `root` holds a signed index that reads, is signed by one of `trusted` and has not expired at
// `now` (seconds since 1970 UTC); that it binds the exact bytes of versions.txt; and that every file the
// tree's folders list is in the index with the same size and SHA-256, and every file of the index is listed.
// Reports to `out` what is right and to `err` what is wrong, in French. Returns the exit status: 0 the tree
// is as signed, 1 otherwise.
int VerifyTree(const std::string& root, const std::vector<PublicKey>& trusted, std::int64_t now,
               std::ostream& out, std::ostream& err);

}  // namespace ovl::server
