// The version manifest of a server and the decision which items are newer than the installed ones.
#pragma once

#include <string>
#include <string_view>

#include "app/shared_state.h"

namespace ovl {

inline constexpr const char* kSoftwareSection = "Version Soft";
inline constexpr const char* kRadioListSection = "Version Liste Radio";

// Cuts the two records out of a manifest whose lines end with CR LF. False when either version is missing
// ("Introuvable"); the records are written in any case.
bool CutManifest(std::string_view text, VersionRecord& software, VersionRecord& radioList);

// Fetches `url` (2 s + 2 per attempt, two attempts) and cuts it into state.remoteSoftware/remoteRadioList.
bool ReadManifest(SharedState& state, const std::string& url);

// Reads the server's manifest and sets softwareUpdateAvailable / radioListUpdateAvailable by comparing its
// dates with the local versions.txt. False (flags unchanged) when the manifest could not be had or accepted.
bool CheckServer(SharedState& state, const std::string& serverUrl);

}  // namespace ovl
