// The listing of a server folder through its "listfiles.php": names, sizes and checksum texts.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl::net {

struct ServerListing {
  std::vector<std::string> names;      // as the server writes them
  std::vector<std::string> sizes;      // size texts
  std::vector<std::string> checksums;  // checksum texts
  int Count() const { return static_cast<int>(names.size()); }
};

// Parses an answer made of "<li>name | size || checksum</li>" entries (markers in any case). Linear in the
// length of the answer, with exactly the entries, malformed ones included, that cutting the entries one by
// one from the front of the text gives. (An entry without "</li>" behind it is read again every four bytes
// while its markers stay ahead, so a hostile answer can still ask for many copies: the work beyond the
// answer's length is the copying of the entries themselves.)
ServerListing ParseListing(std::string_view answer);

// Lists `folderUrl` (ending with "/") + "listfiles.php" within `limit` per attempt, one second attempt.
// Nothing when both attempts ran out of time; an unreachable server or an error status give an empty listing.
std::optional<ServerListing> ListServerDirectory(const std::string& folderUrl, const std::string& agent,
                                                 std::chrono::milliseconds limit);

}  // namespace ovl::net
