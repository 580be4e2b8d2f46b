/*
 * Draws the pictures as vector shapes in fixed coordinate spaces, so the caller's scaling alone
 * decides the resolution. Each painting function works from back to front, later shapes covering
 * earlier ones, and the side picture and the icon share the helper that draws the arcs. Pen, brush
 * and font are left changed on the painter, so a caller that goes on drawing must save and restore
 * it.
 */
#include "ui/qt/artwork_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ovl {
namespace {

// The broadcast sign: a dot and pairs of arcs on both sides of it.
void PaintWaves(QPainter& painter, QPointF centre, const double radii[], int count, double width, int alpha) {
  // Each pair is fainter than the one inside it: alpha 220 with four radii gives 220, 176, 132 and
  // 88. Dividing by count + 1 keeps the outermost from reaching zero. `count` must not exceed the
  // length of `radii`.
  for (int i = 0; i < count; ++i) {
    const double r = radii[i];
    QPen pen(QColor(255, 255, 255, alpha - i * alpha / (count + 1)), width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: -45 to 45 opens
    // to the right, 135 to 225 to the left.
    painter.drawArc(box, -45 * 16, 90 * 16);
    painter.drawArc(box, 135 * 16, 90 * 16);
  }
}

}  // namespace

void PaintSidePicture(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF all(0, 0, 113, 260);

  QLinearGradient sky(0, 0, 0, 260);
  sky.setColorAt(0.0, QColor(0x10, 0x33, 0x2e));
  sky.setColorAt(0.55, QColor(0x17, 0x5e, 0x48));
  sky.setColorAt(1.0, QColor(0x2a, 0x8f, 0x62));
  painter.fillRect(all, sky);

  // A soft glow behind the mast.
  QRadialGradient glow(QPointF(56.5, 128), 70);
  glow.setColorAt(0.0, QColor(170, 255, 200, 70));
  // The same colour at alpha 0, so the glow fades out without changing its tint.
  glow.setColorAt(1.0, QColor(170, 255, 200, 0));
  painter.fillRect(all, glow);

  // A few stars in the dark upper part.
  painter.setPen(Qt::NoPen);
  const QPointF stars[] = {{14, 74}, {98, 66}, {86, 92}, {22, 104}, {104, 118}, {9, 140}, {74, 80}};
  for (const QPointF& star : stars) {
    painter.setBrush(QColor(255, 255, 255, 120));
    painter.drawEllipse(star, 0.9, 0.9);
  }

  // Title.
  QFont title("DejaVu Sans", 1);
  // The pixel size replaces the point size of 1 given above, so the text is measured in the
  // picture's units and grows with the painter, whatever the screen's resolution.
  title.setPixelSize(19);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(255, 255, 255, 235));
  painter.drawText(QRectF(0, 14, 113, 26), Qt::AlignCenter, "Ondaleo");
  QFont subtitle("DejaVu Sans", 1);
  subtitle.setPixelSize(11);
  painter.setFont(subtitle);
  painter.setPen(QColor(200, 240, 215, 220));
  painter.drawText(QRectF(0, 38, 113, 16), Qt::AlignCenter, QString::fromUtf8("mise \xC3\xA0 jour"));
  painter.setPen(QPen(QColor(200, 240, 215, 90), 1));
  // At 58.5 a line one unit wide fills exactly the row from 58 to 59; its ends lie evenly about
  // the middle, 56.5.
  painter.drawLine(QPointF(30, 58.5), QPointF(83, 58.5));

  // The mast and its waves.
  const QPointF top(56.5, 128);
  const double radii[] = {13, 24, 35, 46};
  PaintWaves(painter, top, radii, 4, 2.4, 220);
  QPen mast(QColor(255, 255, 255, 210), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(mast);
  // The struts below end on these legs: at y = 166 a leg has moved 38 / 78 of its 14.5 units,
  // about 7.1, hence 49.4 and 63.6. Moving a foot means working them out again.
  painter.drawLine(top, QPointF(42, 206));
  painter.drawLine(top, QPointF(71, 206));
  mast.setWidthF(1.2);
  // The painter keeps its own copy of the pen, so the new width counts only once it is set again.
  painter.setPen(mast);
  painter.drawLine(QPointF(52.3, 150), QPointF(60.7, 150));
  painter.drawLine(QPointF(49.4, 166), QPointF(63.6, 166));
  painter.drawLine(QPointF(46.4, 182), QPointF(66.6, 182));
  painter.drawLine(QPointF(52.3, 150), QPointF(63.6, 166));
  painter.drawLine(QPointF(60.7, 150), QPointF(49.4, 166));
  painter.drawLine(QPointF(49.4, 166), QPointF(66.6, 182));
  painter.drawLine(QPointF(63.6, 166), QPointF(46.4, 182));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  // Drawn after the mast, to cover the point where the legs meet.
  painter.drawEllipse(top, 4.2, 4.2);

  // Hills.
  QPainterPath far;
  far.moveTo(0, 214);
  far.cubicTo(30, 196, 70, 204, 113, 190);
  // The curve is closed along the bottom edge to make a filled area; the pen is still off, so no
  // outline shows.
  far.lineTo(113, 260);
  far.lineTo(0, 260);
  far.closeSubpath();
  painter.setBrush(QColor(0x1f, 0x6e, 0x4b));
  painter.drawPath(far);
  QPainterPath near;
  near.moveTo(0, 232);
  near.cubicTo(40, 214, 75, 236, 113, 222);
  near.lineTo(113, 260);
  near.lineTo(0, 260);
  near.closeSubpath();
  QLinearGradient grass(0, 220, 0, 260);
  grass.setColorAt(0.0, QColor(0x3d, 0xa8, 0x6c));
  grass.setColorAt(1.0, QColor(0x2b, 0x86, 0x55));
  painter.setBrush(grass);
  painter.drawPath(near);

  // A fine light edge, so the picture reads as a panel on light and dark windows alike.
  painter.setBrush(Qt::NoBrush);
  // Without the empty brush set above, the rectangle would fill with grass and hide the picture.
  // The half-unit inset keeps the whole stroke inside 113 x 260.
  painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
  painter.drawRect(QRectF(0.5, 0.5, 112, 259));
}

void PaintProgramIcon(QPainter& painter, bool simple) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(8, 8, 240, 240);
  QLinearGradient fill(0, 8, 0, 248);
  fill.setColorAt(0.0, QColor(0x3b, 0xb3, 0x76));
  fill.setColorAt(1.0, QColor(0x13, 0x5e, 0x40));
  // At 16 pixels one pixel is 16 units, so a border of 8 still covers half a pixel where 4 would
  // cover a quarter.
  painter.setPen(QPen(QColor(0x0c, 0x3d, 0x2a), simple ? 8 : 4));
  painter.setBrush(fill);
  painter.drawRoundedRect(tile, 52, 52);

  const QPointF centre(128, 92);
  if (simple) {
    const double radii[] = {44};
    // One thick arc instead of two: 22 units are about 1.4 pixels at 16 pixels, where 15 would be
    // less than one.
    PaintWaves(painter, centre, radii, 1, 22, 255);
  } else {
    const double radii[] = {40, 70};
    PaintWaves(painter, centre, radii, 2, 15, 255);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(centre, simple ? 20 : 16, simple ? 20 : 16);

  // The download arrow below the sign.
  QPainterPath arrow;
  // Symmetrical about x = 128, like the sign; it starts at 124, clear of the larger dot, which
  // ends at 112. The white brush is still set.
  arrow.moveTo(114, 124);
  arrow.lineTo(142, 124);
  arrow.lineTo(142, 170);
  arrow.lineTo(176, 170);
  arrow.lineTo(128, 220);
  arrow.lineTo(80, 170);
  arrow.lineTo(114, 170);
  arrow.closeSubpath();
  painter.drawPath(arrow);
}

void PaintCheckMark(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // With round ends of 1.1 units the stroke spans about 2.4 to 13.6 across, inside the 16-unit
  // box.
  const QPointF tick[] = {{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}};
  painter.drawPolyline(tick, 3);
}

}  // namespace ovl
