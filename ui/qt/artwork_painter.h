// The program's artwork, painted from shapes: the pictures of ui/resources are drawn by this code.
#pragma once

class QPainter;

namespace ovl {

// The side picture of the update dialog, in a 113 x 260 coordinate space (scale the painter for more pixels).
void PaintSidePicture(QPainter& painter);
// The program icon, in a 256 x 256 coordinate space; `simple` drops the details that blur at 16 to 24 pixels.
void PaintProgramIcon(QPainter& painter, bool simple);
// The white tick of a checked box in the skin, in a 16 x 16 coordinate space.
void PaintCheckMark(QPainter& painter);

}  // namespace ovl
