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
// one from the front of the text gives. An entry without "</li>" behind it is read again every four bytes
// while its markers stay ahead, so a hostile answer can ask for many copies of a long entry: the memory the
// entries take is bounded by kListingMemoryPerAnswerByte times the answer's length (plus a little), and an
// answer asking for more is refused (nothing). No honest listing comes near: its entries are disjoint parts
// of the answer.
std::optional<ServerListing> ReadListing(std::string_view answer);
inline constexpr std::size_t kListingMemoryPerAnswerByte = 8;

// The entries ReadListing gives; none when it refuses the answer.
ServerListing ParseListing(std::string_view answer);

// Lists `folderUrl` (ending with "/") + "listfiles.php" within `limit` per attempt, one second attempt.
// Nothing when no listing was received: both attempts ran out of time, the server could not be reached or
// answered an error status, the local folder cannot be listed, or the answer was refused by ReadListing. An
// answer without entries is an empty folder.
std::optional<ServerListing> ListServerDirectory(const std::string& folderUrl, const std::string& agent,
                                                 std::chrono::milliseconds limit);

}  // namespace ovl::net
