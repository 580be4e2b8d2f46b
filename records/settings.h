// The five keys of the main program's settings file that the update manager reads, and the one it writes.
#pragma once

#include <string>

#include "app/shared_state.h"

namespace ovl {

inline constexpr const char* kSettingsSection = "Ondaleo";

// Fills htmlDir, skinEnabled, listenButton, skinColour and lastUpdateTime from softwareDir + fileName, with
// defaults where a key is missing. False when the file does not exist.
bool ReadSettings(SharedState& state, const std::string& fileName);

// Writes lastUpdateTime as "Derniere Update" (DD/MM/YY), keeping every other byte of the file.
bool WriteLastUpdate(const SharedState& state, const std::string& fileName);

}  // namespace ovl
