// The key list a tree ships to installations: soft/URLs_update.txt (under any spelling of its name, as the
// update manager installs it), whose keys every installation that takes it will trust from then on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/signed_index.h"

namespace ovl::server {

// Nothing when the tree ships no key list, or when its list names at least one of `signers`; otherwise what
// is wrong, in French: an installation taking that list would trust no key, or none that signs this tree's
// publications, and would refuse every later update. `unreadable` receives the entries ("Cle3") that are no
// key, for a warning.
std::optional<std::string> ShippedKeyListProblem(const std::string& root,
                                                 const std::vector<PublicKey>& signers,
                                                 std::vector<std::string>& unreadable);

}  // namespace ovl::server
