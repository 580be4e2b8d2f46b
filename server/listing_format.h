// One "<li>name | size || checksum</li>" line per file: the answer the update manager reads from a
// folder's "listfiles.php". The markers and the name rule are the ones of base/update_tree.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovl::server {

// Why a file name cannot be listed (French, for the operator), or nothing when it can. A name can be listed
// when the update manager would accept it and when the line that carries it reads back as that same name.
std::optional<std::string> ListingNameProblem(std::string_view name);

// The line of one file, ending with a line feed.
std::string ListingLine(std::string_view name, std::uintmax_t size, std::uint32_t crc);

}  // namespace ovl::server
