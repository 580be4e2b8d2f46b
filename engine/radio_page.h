// The radio selector page "haut.htm", rebuilt from the station pages of the HTML folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ovl {

struct RadioPageOptions {
  bool listenButton = false;
  // Asked only when the answer changes the page (RadioPageSources::NewStationsNeedAnAnswer); true adds the
  // new stations to the personal list.
  std::function<bool()> askAddNewStations;
};

struct RadioStation {
  std::string title;
  std::string diskName;   // the file's name as on disk
  std::string lowerName;  // the same, lower-cased as the old page may spell it
  // What the order compares with a new title: the title, a TAB and the file name.
  std::string Entry() const { return title + "\t" + diskName; }
};

// What a new page is made of, read once: the folder's current page and its station pages.
struct RadioPageSources {
  std::string pageName;                // "haut.htm" under the spelling it has on disk
  std::string oldPage;                 // empty when there is none
  std::vector<RadioStation> stations;  // in the page's order

  // Whether the old page keeps a personal list (its hidden lines).
  bool HasPersonalList() const;
  // Whether the personal-list question's answer would change the new page: the old page keeps a personal
  // list and a station is one the old page does not know, shown or hidden.
  bool NewStationsNeedAnAnswer() const;
};

RadioPageSources ReadRadioPageSources(const std::string& folder);
// The same with the station pages of `incoming` added, as they will be once installed in `folder`: enough to
// tell whether the personal-list question matters before they are (the order is not the page's).
RadioPageSources ReadRadioPageSources(const std::string& folder, const std::string& incoming);

// Writes folder + the page's name (by a temporary file and a rename) from `sources`. `addNew`: the stations
// the old page does not know are shown. `entries`, when given, receives the sorted "title\tfile" entries.
// False when the page could not be written; the old page then stays.
bool WriteRadioPage(const std::string& folder, const RadioPageSources& sources, bool listenButton,
                    bool addNew, std::vector<std::string>* entries = nullptr);

// Reads the folder, asks when the answer matters, and writes the page.
bool GenerateRadioPage(const std::string& folder, const RadioPageOptions& options,
                       std::vector<std::string>* entries = nullptr);

}  // namespace ovl
