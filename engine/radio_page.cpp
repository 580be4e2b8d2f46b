/*
 * Builds the selector page in two stages: the ReadRadioPageSources functions gather the current
 * page and the titled station pages into a RadioPageSources, and WriteRadioPage turns that into
 * HTML and replaces the page. The old page is itself the record of the personal list, since a
 * station's commented-out line there is what keeps it hidden in the new one. It must therefore be
 * read before it is replaced. GenerateRadioPage runs both stages on one folder and puts the
 * question between them. Titles and file names stay as ANSI bytes throughout and become UTF-8 only
 * for the log.
 */
#include "engine/radio_page.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"

namespace ovl {
namespace {

constexpr std::string_view kHead =
    "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=iso-8859-1\">\r\n"
    "<LINK REL=\"stylesheet\" TYPE=\"text/css\" HREF=\"haut.css\">\r\n</HEAD>\r\n\r\n"
    "<BODY oncontextmenu=\"return false\" onselectstart=\"return false\">\r\n"
    "<TABLE WIDTH=\"100%\" HEIGHT=\"100%\">\r\n<TR><TD ALIGN='center' VALIGN='middle'>\r\n<form "
    "name=\"loc\">\r\n";
constexpr std::string_view kListWithButton = "<select name=\"select\" size=\"1\">";
// Without the button the list itself loads the chosen page into the frame "live" as soon as the
// selection changes.
constexpr std::string_view kListWithoutButton =
    "<select name=\"select\" size=\"1\" "
    "onChange=\"parent.frames['live'].window.location=this.options[this.selectedIndex].value\">";
// The byte E9 is the accented letter in the charset kHead declares. The escape ends at the "l"
// only because that is no hex digit; a letter from a to f there would be read as part of it.
constexpr std::string_view kFirstEntry =
    "\r\n<option value=\"bienvenue.htm\">--S\xE9lectionnez une radio--</option>\r\n";
constexpr std::string_view kListClosing = "</select><BR>\r\n";
// The script finds the list through the form name "loc" in kHead and the name "select" in
// kListWithButton, so those names must change together.
constexpr std::string_view kListenButton =
    "<input type=\"button\" "
    "onClick=\"parent.frames['live'].window.location=document.loc.select.options[document.loc.select."
    "selectedIndex].value;\" value=\"Ecouter !\">";
constexpr std::string_view kTail = "\r\n</form>\r\n\r\n</TD></TR>\r\n</TABLE>\r\n\r\n</BODY>\r\n</HTML>\r\n";

// These lengths pin the markup byte for byte: an edit that changes a piece's length stops the
// build until its number is changed too.
static_assert(kHead.size() == 320 && kListWithButton.size() == 31 && kListWithoutButton.size() == 119);
static_assert(kFirstEntry.size() == 69 && kListenButton.size() == 157 && kTail.size() == 55);

constexpr std::string_view kTitleStart = "<font name=\"titre\">";
constexpr std::string_view kTitleEnd = "</font>";
constexpr std::string_view kNoStationTitle = "!NomRadio!";
// This both starts a hidden line and, followed by a file name, finds it again in the old page. The
// shorter mark below finds a hidden line of whatever station.
constexpr std::string_view kCommentedOption = "<!--<option value=\"";
constexpr std::string_view kPersonalListMark = "<!--<option value";

// Station pages are small; a larger file (a picture, a recording) is not read whole just to find no title.
constexpr std::uint64_t kMaxStationPageSize = 4 * 1024 * 1024;

using Station = RadioStation;

// The cast comes first because char may be signed. Accented letters are not folded: byte C9 (201)
// stays as it is and sorts after "z" (122).
unsigned char FoldAscii(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

// Byte comparison with A-Z folded to a-z, bytes as unsigned; a text that begins a longer one is smaller.
bool GreaterFolded(std::string_view left, std::string_view right) {
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char l = FoldAscii(left[i]);
    const unsigned char r = FoldAscii(right[i]);
    if (l != r) return l > r;
  }
  // Reached when the shorter text begins the longer: "Jazz" against "jazz fm" gives 4 > 7, false.
  // Equal texts are not greater either.
  return left.size() > right.size();
}

// The title of a station page; nothing for a file that is no station page.
std::optional<std::string> StationTitle(const std::string& path) {
  const std::optional<std::uint64_t> size = platform::RegularFileSize(path, platform::Links::Followed);
  if (!size) return std::nullopt;
  // The size is tested before the read, so a large file costs no more than a look at its size.
  if (*size > kMaxStationPageSize) {
    OVL_LOG("Not a station page (too large): " + Cp1252ToUtf8(path));
    return std::nullopt;
  }
  std::string title = ExtractBetween(ReadWholeFile(path), kTitleStart, kTitleEnd);
  if (title == kNotFound || title == kNoStationTitle) return std::nullopt;
  return title;
}

// Stations in title order; among equal titles the one found later stands first.
std::vector<Station> CollectStations(const std::string& folder, const std::string& pageName) {
  std::vector<Station> stations;
  for (std::string& name : platform::ListRegularFiles(folder)) {
    std::string lowered = LowerAnsi(name);
    // The selector page must not list itself, under its spelling on disk or another case, nor may
    // a temporary file of an unfinished replacement appear as a station.
    if (name == pageName || lowered == kRadioPage || platform::IsReplacementTempName(name)) continue;
    std::optional<std::string> title = StationTitle(folder + name);
    if (!title) continue;
    // The new title goes before the first greater entry, which keeps the list sorted. Entries
    // carry a TAB and file name while the new title is bare, so a held "Jazz", TAB, "a.htm" is
    // greater than a new "Jazz", and the newcomer lands in front of it. A new "Jazz FM" passes
    // that entry, because TAB (9) is below the space (32).
    const auto position = std::find_if(stations.begin(), stations.end(), [&title](const Station& station) {
      return GreaterFolded(station.Entry(), *title);
    });
    stations.insert(position, Station{std::move(*title), std::move(name), std::move(lowered)});
  }
  return stations;
}

// With an empty prefix, a mention of the file name anywhere in the old page counts, in a shown or
// a hidden line.
bool OldPageHas(std::string_view oldPage, std::string_view prefix, const Station& station) {
  return oldPage.find(std::string(prefix) + station.diskName) != std::string_view::npos ||
         oldPage.find(std::string(prefix) + station.lowerName) != std::string_view::npos;
}

// Whether the station's line is shown: the old page's choice under either spelling, else `addNew`.
bool IsShown(std::string_view oldPage, const Station& station, bool addNew) {
  // The hidden test has to come first: the next one has no prefix and would match the name inside
  // the commented line as well, showing a station the user had hidden.
  if (OldPageHas(oldPage, kCommentedOption, station)) return false;
  if (OldPageHas(oldPage, "", station)) return true;
  return addNew;
}

}  // namespace

bool RadioPageSources::HasPersonalList() const {
  return oldPage.find(kPersonalListMark) != std::string::npos;
}

// Without an old page there is no hidden line, so this is false and a first page raises no
// question.
bool RadioPageSources::NewStationsNeedAnAnswer() const {
  return HasPersonalList() && std::any_of(stations.begin(), stations.end(), [this](const Station& station) {
           return !OldPageHas(oldPage, "", station);
         });
}

RadioPageSources ReadRadioPageSources(const std::string& folder) {
  RadioPageSources sources;
  // The name is resolved first because the next two lines need it: one to read the old page, the
  // other to leave it out of the stations.
  sources.pageName = platform::ResolveExistingName(folder, kRadioPage);
  sources.oldPage = ReadWholeFile(folder + sources.pageName);
  sources.stations = CollectStations(folder, sources.pageName);
  return sources;
}

RadioPageSources ReadRadioPageSources(const std::string& folder, const std::string& incoming) {
  RadioPageSources sources = ReadRadioPageSources(folder);
  for (Station& station : CollectStations(incoming, sources.pageName)) {
    // Lower-cased names are compared, so an incoming "jazz.htm" is the same station as an
    // installed "Jazz.htm", and the installed entry with its current title is kept.
    const bool known = std::any_of(sources.stations.begin(), sources.stations.end(),
                                   [&](const Station& held) { return held.lowerName == station.lowerName; });
    if (!known) sources.stations.push_back(std::move(station));
  }
  return sources;
}

bool WriteRadioPage(const std::string& folder, const RadioPageSources& sources, bool listenButton,
                    bool addNew, std::vector<std::string>* entries) {
  // The whole page is put together in memory, so the replacement below is a single step on
  // finished text.
  std::string page;
  page.append(kHead);
  page.append(listenButton ? kListWithButton : kListWithoutButton);
  page.append(kFirstEntry);
  for (const Station& station : sources.stations) {
    const bool shown = IsShown(sources.oldPage, station, addNew);
    // A hidden line keeps its full option inside the comment, so the next rebuild can find the
    // file name behind kCommentedOption and hide the station again.
    page.append(shown ? "<option value=\"" : kCommentedOption);
    page.append(station.diskName).append("\">").append(station.title);
    page.append(shown ? "</option>\r\n" : "</option>-->\r\n");
  }
  page.append(kListClosing);
  if (listenButton) page.append(kListenButton);
  page.append(kTail);

  // The entries are filled before the write and so are set even when it fails.
  if (entries) {
    entries->clear();
    for (const Station& station : sources.stations) entries->push_back(station.Entry());
  }
  const std::string path = folder + sources.pageName;
  if (!platform::WriteFileReplacing(path, page)) {
    OVL_LOG("Cannot write " + Cp1252ToUtf8(path));
    return false;
  }
  OVL_LOG("Wrote " + Cp1252ToUtf8(path) + " with " + std::to_string(sources.stations.size()) + " stations" +
          (addNew ? "" : " (new stations left out of the personal list)"));
  return true;
}

bool GenerateRadioPage(const std::string& folder, const RadioPageOptions& options,
                       std::vector<std::string>* entries) {
  const RadioPageSources sources = ReadRadioPageSources(folder);
  // Evaluated left to right: no question needed gives true, a missing callback gives true, and
  // only then is the callback run and its answer taken.
  const bool addNew =
      !sources.NewStationsNeedAnAnswer() || !options.askAddNewStations || options.askAddNewStations();
  return WriteRadioPage(folder, sources, options.listenButton, addNew, entries);
}

}  // namespace ovl
