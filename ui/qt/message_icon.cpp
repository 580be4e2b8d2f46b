/*
 * Paints a message icon as vector shapes on a transparent pixmap made for one screen density.
 * PaintMessageIcon sets up the pixmap and the painter, then hands over to the triangle or the
 * disc, each of which ends with DrawMark for its character. Measures are fractions of the size, so
 * the shapes keep their proportions.
 */
#include "ui/qt/message_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ovl {
namespace {

// The mark inside the shape, in a bold font as tall as `box` allows.
void DrawMark(QPainter& painter, const QRectF& box, const QString& mark, const QColor& colour) {
  QFont font("DejaVu Sans");
  font.setBold(true);
  // The cast rounds down, and Qt refuses a pixel size of zero: a tiny icon gets 1.
  font.setPixelSize(std::max(1, static_cast<int>(box.height())));
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(box, Qt::AlignCenter, mark);
}

void PaintWarning(QPainter& painter, qreal size) {
  // A yellow triangle with rounded corners and a dark rim, an exclamation mark inside.
  const qreal margin = size * 0.06;
  QPainterPath triangle;
  triangle.moveTo(size / 2, margin);
  triangle.lineTo(size - margin, size - margin * 1.5);
  triangle.lineTo(margin, size - margin * 1.5);
  triangle.closeSubpath();
  // Half the rim falls outside the path: for size 100 it is 6 wide, and the margin of 6 leaves
  // room for the outer 3.
  QPen rim(QColor(0x4a, 0x3b, 0x00), size * 0.06);
  rim.setJoinStyle(Qt::RoundJoin);
  painter.setPen(rim);
  QLinearGradient fill(0, 0, 0, size);
  fill.setColorAt(0, QColor(0xff, 0xe0, 0x4d));
  fill.setColorAt(1, QColor(0xf5, 0xb8, 0x00));
  painter.setBrush(fill);
  painter.drawPath(triangle);
  DrawMark(painter, QRectF(0, size * 0.3, size, size * 0.6), "!", QColor(0x20, 0x1a, 0x00));
}

// A blue disc with a dark rim, `mark` in white inside.
void PaintBlueDisc(QPainter& painter, qreal size, const QString& mark) {
  const qreal margin = size * 0.05;
  const QRectF disc(margin, margin, size - 2 * margin, size - 2 * margin);
  painter.setPen(QPen(QColor(0x1c, 0x4f, 0x9c), size * 0.05));
  QRadialGradient fill(disc.center() - QPointF(size * 0.15, size * 0.15), size * 0.7);
  fill.setColorAt(0, QColor(0x6a, 0xa8, 0xf0));
  fill.setColorAt(1, QColor(0x24, 0x64, 0xc4));
  painter.setBrush(fill);
  painter.drawEllipse(disc);
  // The box loses height above and below: at size 100 the disc is 90 high and the mark's font 66
  // pixels.
  DrawMark(painter, disc.adjusted(0, size * 0.12, 0, -size * 0.12), mark, Qt::white);
}

}  // namespace

QPixmap PaintMessageIcon(MessageIcon icon, int size, qreal devicePixelRatio) {
  // The pixmap holds real pixels while painting stays in device-independent ones: size 32 at ratio
  // 1.5 gives 48 pixels, still drawn as 32.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  switch (icon) {
    case MessageIcon::Warning:
      PaintWarning(painter, size);
      break;
    case MessageIcon::Question:
      PaintBlueDisc(painter, size, "?");
      break;
    case MessageIcon::Information:
      PaintBlueDisc(painter, size, "i");
      break;
  }
  return pixmap;
}

}  // namespace ovl
