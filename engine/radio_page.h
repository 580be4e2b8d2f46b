// The radio selector page "haut.htm", rebuilt from the station pages of the HTML folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovl {

struct RadioPageOptions {
  bool listenButton = false;
  // Asked only when the old page has a personal list; true adds new stations to it.
  std::function<bool()> askAddNewStations;
};

// Whether the folder's current "haut.htm" (any letter case) carries a personal list: the question is due.
bool HasPersonalList(const std::string& folder);

// Writes folder + "haut.htm" (by a temporary file and a rename). `entries`, when given, receives the sorted
// "title\tfile" entries. False when the page could not be written; the old page then stays.
bool GenerateRadioPage(const std::string& folder, const RadioPageOptions& options,
                       std::vector<std::string>* entries = nullptr);

}  // namespace ovl
