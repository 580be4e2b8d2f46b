#include "server/listing_format.h"

#include <algorithm>
#include <cctype>

#include "base/crc32.h"
#include "engine/download_selection.h"

namespace ovl::server {
namespace {

bool ContainsIgnoringCase(std::string_view text, std::string_view marker) {
  const auto found = std::search(text.begin(), text.end(), marker.begin(), marker.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return found != text.end();
}

}  // namespace

std::optional<std::string> ListingNameProblem(std::string_view name) {
  if (name.find_first_of("\r\n") != std::string_view::npos) return "le nom contient un saut de ligne";
  if (ContainsIgnoringCase(name, "<li>") || ContainsIgnoringCase(name, "</li>")) {
    return "le nom contient une balise <li> ou </li>";
  }
  if (name.find(" | ") != std::string_view::npos || name.find(" || ") != std::string_view::npos) {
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
  std::string line = "<li>";
  line.append(name).append(" | ").append(std::to_string(size)).append(" || ").append(ChecksumText(crc));
  line.append("</li>\n");
  return line;
}

}  // namespace ovl::server
