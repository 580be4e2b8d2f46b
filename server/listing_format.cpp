#include "server/listing_format.h"

#include "base/crc32.h"
#include "base/text_utils.h"
#include "base/update_tree.h"

namespace ovl::server {

std::optional<std::string> ListingNameProblem(std::string_view name) {
  if (name.find_first_of("\r\n") != std::string_view::npos) return "le nom contient un saut de ligne";
  // The update manager looks for the markers in the lower-cased answer.
  const std::string lowered = LowerAnsi(name);
  if (lowered.find(kListingStart) != std::string::npos || lowered.find(kListingEnd) != std::string::npos) {
    return "le nom contient une balise <li> ou </li>";
  }
  if (name.find(kListingSizeMark) != std::string_view::npos ||
      name.find(kListingSumMark) != std::string_view::npos) {
    return "le nom contient un séparateur \" | \" ou \" || \"";
  }
  // Followed by " | ", such an ending puts a separator inside the name's own bytes: the reader would cut
  // the name (or the size) short.
  if (name.ends_with(" |") || name.ends_with(" ||")) return "le nom se termine par \" |\" ou \" ||\"";
  if (!IsSafeListedName(name)) {
    return "le programme de mise à jour refuse ce nom (vide, \".\", \"..\", \"/\", \"\\\" ou "
           "caractère de contrôle)";
  }
  return std::nullopt;
}

std::string ListingLine(std::string_view name, std::uintmax_t size, std::uint32_t crc) {
  std::string line(kListingStart);
  line.append(name).append(kListingSizeMark).append(std::to_string(size)).append(kListingSumMark);
  line.append(ChecksumText(crc)).append(kListingEnd).append("\n");
  return line;
}

}  // namespace ovl::server
