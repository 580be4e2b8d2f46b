/*
 * Turns template coordinates into pixels from two font measurements and one scale that only
 * FitText changes. A coordinate taken before FitText keeps the old scale and no longer matches
 * later ones.
 */
#include "ui/qt/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ovl {

DialogUnits::DialogUnits(const QFont& font) : font_(font) {
  const QFontMetricsF metrics(font);
  baseX_ =
      std::max(1.0, metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0);
  baseY_ = std::max(1.0, static_cast<double>(QFontMetrics(font).height()));
}

void DialogUnits::FitText(const QString& text, int widthUnits) {
  // One pixel to spare: a label cuts a text that fills it exactly.
  const double available = widthUnits * baseX_ / 4;
  // The room is measured unscaled, and the scale never shrinks: with baseX_ 8, 150 units give 300
  // pixels, so a 330-pixel line needs 331 / 300, about 1.10.
  if (available > 0) scale_ = std::max(scale_, (std::ceil(WidestLine(text)) + 1) / available);
}

double DialogUnits::WidestLine(const QString& text) const {
  const QFontMetricsF metrics(font_);
  double widest = 0;
  for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

int DialogUnits::Pixels(double value) const {
  return static_cast<int>(std::lround(value * scale_));
}

}  // namespace ovl
