// The program's pictures, from the resources of ui/resources.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace ovl {

// Makes the resources of the static library available; every function here calls it.
void EnsureResources();

QIcon ProgramIcon();
// The side picture of the update dialog, scaled smoothly to `size` (device-independent pixels) for a screen
// of `devicePixelRatio`.
QPixmap SidePicture(QSize size, qreal devicePixelRatio);

}  // namespace ovl
