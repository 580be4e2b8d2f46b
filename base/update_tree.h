// What the update manager and the server must agree on about an update tree: where things are, how a
// folder's listing is marked up, which listed names may be installed, and which files are installed as text.
#pragma once

#include <string_view>

namespace ovl {

// The folders of a tree the update manager compares, relative to the tree's root. Names are `const char*`
// because they are joined to URLs and local paths held in std::string.
inline constexpr const char* kRadioListFolder = "liste_radio/";
inline constexpr const char* kLogoFolder = "liste_radio/logo/";
inline constexpr const char* kSoftwareFolder = "soft/";
inline constexpr const char* kTreeFolders[] = {kRadioListFolder, kLogoFolder, kSoftwareFolder};

// At the tree's root: the versions of the two updatable items.
inline constexpr const char* kManifestName = "versions.txt";
// In each folder: its listing.
inline constexpr const char* kListingScript = "listfiles.php";

// One listing entry is kListingStart name kListingSizeMark size kListingSumMark checksum kListingEnd. The
// update manager finds the markers in the Windows-1252 lower-cased answer, so "<LI>" marks an entry as well.
inline constexpr std::string_view kListingStart = "<li>";
inline constexpr std::string_view kListingSizeMark = " | ";
inline constexpr std::string_view kListingSumMark = " || ";
inline constexpr std::string_view kListingEnd = "</li>";

// Whether a listed name may become a file in a local folder: not empty, not "." or "..", and free of folder
// separators ('/' and '\\') and control bytes, so that it can neither leave the folder nor hide in a path.
bool IsSafeListedName(std::string_view name);

// Whether the update manager installs a file of that name as text, giving it CR LF line ends when it has no
// CR of its own: the Windows-1252 lower-cased name ends with ".txt", ".htm" or ".html".
bool IsTextFileName(std::string_view name);

}  // namespace ovl
