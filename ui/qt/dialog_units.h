// Dialog units: the coordinates of the dialog templates, scaled by the dialog font so that a larger font
// gives a proportionally larger dialog.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace ovl {

class DialogUnits {
 public:
  // Base units of `font`: the average width of the 52 Latin letters and the line height. One horizontal unit
  // is a quarter of the first, one vertical unit an eighth of the second.
  explicit DialogUnits(const QFont& font);

  // Fonts are not all as narrow as the one the templates were laid out with: when the widest line of `text`
  // needs more than `widthUnits`, every unit grows, across and down alike, so that the text fits and the
  // dialog keeps its proportions. Call before taking any coordinate.
  void FitText(const QString& text, int widthUnits);
  // In pixels, before any fitting.
  double WidestLine(const QString& text) const;

  int X(int units) const { return Pixels(units * baseX_ / 4); }
  int Y(int units) const { return Pixels(units * baseY_ / 8); }
  QRect Rect(int x, int y, int width, int height) const { return {X(x), Y(y), X(width), Y(height)}; }
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }

  double BaseX() const { return baseX_; }
  double BaseY() const { return baseY_; }
  double Scale() const { return scale_; }

 private:
  int Pixels(double value) const;

  QFont font_;
  double baseX_;
  double baseY_;
  double scale_ = 1.0;
};

}  // namespace ovl
