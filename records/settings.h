// The five keys of the main program's settings file that the update manager reads, and the one it writes.
#pragma once

#include <cstdint>
#include <string>

namespace ovl {

inline constexpr const char* kSettingsSection = "Ondaleo";

// Where the software lives and what the main program's settings say.
struct Settings {
  std::string softwareDir;  // ends with '/'
  std::string htmlDir;      // ends with '/'
  bool skinEnabled = false;
  int skinColour = 0;
  bool listenButton = false;
  std::int64_t lastUpdateTime = 0;
};

// Fills htmlDir, skinEnabled, listenButton, skinColour and lastUpdateTime from softwareDir + fileName, with
// defaults where a key is missing. False when the file does not exist.
bool ReadSettings(Settings& settings, const std::string& fileName);

// Writes lastUpdateTime as "Derniere Update" (DD/MM/YY), keeping every other byte of the file. False when it
// could not be written.
bool WriteLastUpdate(const Settings& settings, const std::string& fileName);

}  // namespace ovl
