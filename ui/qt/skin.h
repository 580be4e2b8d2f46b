// The "Green-skin": a style sheet whose colours all derive from one hue, the settings' "Couleur du skin".
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace ovl {

inline constexpr const char* kSkinResource = ":/ovl/green-skin.qss";

// "Couleur du skin" read as a hue in degrees on the colour wheel, wrapped into 0-359: 0 red, 60 yellow,
// 96 (the default) a fresh green, 120 pure green, 200 sky blue, 270 violet. Negative values count backwards.
int SkinHue(int skinColour);

// The skin's named colours for a hue ("accent", "text", ...), as the style sheet's @name@ placeholders use
// them.
QColor SkinColour(const QString& name, int hue);

// The style sheet of `resource` with every @name@ placeholder replaced by its colour; nothing when the sheet
// cannot be read, is empty or names a colour the skin does not have.
std::optional<QString> LoadSkin(const QString& resource, int skinColour);

}  // namespace ovl
