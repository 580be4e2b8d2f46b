// The update check: a server's manifest compared with the local version record.
#pragma once

#include <optional>
#include <string>

#include "engine/timing.h"
#include "records/manifest.h"

namespace ovl {

// What a server offers: its records, and which of them are newer than the installed ones.
struct Offer {
  std::string serverUrl;
  VersionRecord software;
  VersionRecord radioList;
  bool softwareNewer = false;
  bool radioListNewer = false;

  bool AnythingNew() const { return softwareNewer || radioListNewer; }
};

// Reads the server's manifest (2 s + 2 per attempt, two attempts) and compares its dates with those of
// softwareDir + "versions.txt". Nothing when the manifest could not be had or accepted.
std::optional<Offer> CheckServer(const std::string& softwareDir, const std::string& serverUrl,
                                 const ServerAccess& access);

}  // namespace ovl
