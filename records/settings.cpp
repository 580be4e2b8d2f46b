/*
 * Loads the settings file into a Settings, with defaults for missing values, and writes the last
 * update date back. Both functions build the path from softwareDir, which the caller must set
 * first.
 */
#include "records/settings.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "records/dates.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr int kDefaultSkinColour = 96;

std::string DefaultHtmlDir(const Settings& state) {
  return state.softwareDir + "html" + kSeparator;
}

}  // namespace

bool ReadSettings(Settings& state, const std::string& fileName) {
  const std::string path = state.softwareDir + fileName;
  if (!FileExists(path)) {
    // skinEnabled and listenButton are not touched on this path: they keep what the caller put in
    // them.
    state.skinColour = kDefaultSkinColour;
    state.lastUpdateTime = NeverInstalled();
    state.htmlDir = DefaultHtmlDir(state);
    OVL_LOG("no " + path + ": default settings");
    return false;
  }
  const auto get = [&](const char* key) { return GetProfileString(path, kSettingsSection, key); };

  state.htmlDir = get("Path HTML");
  if (state.htmlDir.empty()) state.htmlDir = DefaultHtmlDir(state);
  // back() needs at least one character; an empty value was just replaced by the default, which
  // holds at least "html" and the separator.
  if (state.htmlDir.back() != kSeparator) state.htmlDir += kSeparator;

  state.skinEnabled = LowerAscii(get("Skin")) == "true";
  state.listenButton = LowerAscii(get("Bouton Ecouter")) == "true";

  // When the scan yields no number the earlier skinColour stays; a 0, read or left over, becomes
  // 96 just below.
  if (const auto colour = ScanLeadingInt(get("Couleur du skin")))
    state.skinColour = static_cast<int>(*colour);
  if (state.skinColour == 0) state.skinColour = kDefaultSkinColour;

  // Nothing decides on the value read: both writers set the time first. An unreadable date counts as empty.
  state.lastUpdateTime = SettingsDateMoment(get("Derniere Update")).value_or(NeverInstalled());
  return true;
}

bool WriteLastUpdate(const Settings& state, const std::string& fileName) {
  return WriteProfileString(state.softwareDir + fileName, kSettingsSection, "Derniere Update",
                            FormatSettingsDate(state.lastUpdateTime));
}

}  // namespace ovl
