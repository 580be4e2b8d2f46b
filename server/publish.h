// `ovlupdate-server publish`: static "listfiles.php" listings for an update tree, after checking it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ovl::server {

// Checks `root`/versions.txt and every file of the tree's folders (and of `extraFolders`, relative to the
// root); when nothing is wrong, writes each folder's "listfiles.php" (by a temporary file renamed into
// place). Otherwise writes nothing. Reports to `out` what was written and to `err` what is wrong, in French.
// Returns the exit status: 0 written, 1 refused.
int Publish(const std::string& root, const std::vector<std::string>& extraFolders, std::ostream& out,
            std::ostream& err);

}  // namespace ovl::server
