// The icons of the message boxes and message dialogs, painted for the screen they show on: the style's own
// icons are small bitmaps that turn blurred and blocky on a high-density screen.
#pragma once

#include <QPixmap>

namespace ovl {

enum class MessageIcon { Warning, Question, Information };

// `size` in device-independent pixels, sharp at `devicePixelRatio`.
QPixmap PaintMessageIcon(MessageIcon icon, int size, qreal devicePixelRatio);

}  // namespace ovl
