// The program's pictures, from the resources of ui/resources.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <optional>

namespace ovl {

// Makes the resources of the static library available; every function here calls it.
void EnsureResources();

QIcon ProgramIcon();
// The side picture of the update dialog, scaled smoothly to `size` (device-independent pixels) for a screen
// of `devicePixelRatio`. With `hue` (0-359, the skin's), its colours turn to that hue, greys and white
// staying as they are; without, it keeps its own green.
QPixmap SidePicture(QSize size, qreal devicePixelRatio, std::optional<int> hue = std::nullopt);

}  // namespace ovl
