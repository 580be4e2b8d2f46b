// The version manifest, "versions.txt": one format for a server's manifest and the local version record.
#pragma once

#include <string>
#include <string_view>

namespace ovl {

inline constexpr const char* kSoftwareSection = "Version Soft";
inline constexpr const char* kRadioListSection = "Version Liste Radio";

// Version, date and comment of one updatable item, as a manifest or the local version file gives them.
struct VersionRecord {
  std::string version;
  std::string date;
  std::string comment;
};

// Cuts the two records out of a manifest whose lines end with CR LF. False when either version is missing
// ("Introuvable"); the records are written in any case.
bool CutManifest(std::string_view text, VersionRecord& software, VersionRecord& radioList);

}  // namespace ovl
