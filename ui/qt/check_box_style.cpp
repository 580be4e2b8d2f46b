/*
 * Replaces the drawing of one primitive, the check indicator of item views, and leaves the others
 * to the underlying style. Colours are blended from the option's palette at each paint, so a
 * change of palette needs no update here.
 */
#include "ui/qt/check_box_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <algorithm>

namespace ovl {
namespace {

QColor Mix(const QColor& a, const QColor& b, double share) {
  // `share` is the weight of `a`: black over white at 0.6 gives 0.4, a mid grey. Alpha is not
  // carried over; the result is opaque.
  return QColor::fromRgbF(static_cast<float>(a.redF() * share + b.redF() * (1 - share)),
                          static_cast<float>(a.greenF() * share + b.greenF() * (1 - share)),
                          static_cast<float>(a.blueF() * share + b.blueF() * (1 - share)));
}

}  // namespace

QColor CheckBoxOutline(const QPalette& palette) {
  return Mix(palette.color(QPalette::Text), palette.color(QPalette::Base), 0.6);
}

void ClearCheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
  if (element != PE_IndicatorItemViewItemCheck) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  const QPalette& palette = option->palette;
  const bool enabled = (option->state & State_Enabled) != 0;
  // The shorter side, so the box stays square in an oblong rectangle.
  const int side = std::min(option->rect.width(), option->rect.height()) - 1;
  QRectF box(0, 0, side, side);
  box.moveCenter(QRectF(option->rect).center());
  box.translate(0.5, 0.5);

  // The painter is shared with the rest of the view, so its state is put back at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // A disabled tree (a run under way, or done) still shows what was chosen: the disabled palette's text is
  // already pale, so its marks are drawn from the active text, only lighter, never faded twice.
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  // With black on white, a disabled outline comes to 0.55 and its mark below to 0.4, so the choice
  // stands out more than the box.
  QColor outline = enabled ? CheckBoxOutline(palette) : Mix(text, base, 0.45);
  painter->setPen(QPen(outline, 1));
  painter->setBrush(base);
  painter->drawRoundedRect(box, 2, 2);
  if (option->state & (State_On | State_NoChange)) {
    const QColor mark = enabled ? text : Mix(text, base, 0.6);
    // A fifth is left free on each side: a side of 15 leaves 9 for the mark.
    const QRectF inner = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
    // The stroke grows with the box, 15 giving about 2.1, but stays at 1.5 for sides under 10.5.
    QPen pen(mark, std::max(1.5, side / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Tested before the tick, so a partly checked item gets a dash.
    if (option->state & State_NoChange) {
      painter->drawLine(QPointF(inner.left(), inner.center().y()),
                        QPointF(inner.right(), inner.center().y()));
    } else {
      QPainterPath tick;
      tick.moveTo(inner.left(), inner.top() + inner.height() * 0.55);
      tick.lineTo(inner.left() + inner.width() * 0.4, inner.bottom());
      tick.lineTo(inner.right(), inner.top());
      painter->drawPath(tick);
    }
  }
  painter->restore();
}

}  // namespace ovl
