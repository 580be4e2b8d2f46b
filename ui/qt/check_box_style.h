// The tree's check boxes in the desktop's own look, drawn with enough contrast to be seen: the default style
// outlines them with a tone close to the background (barely visible on white, invisible on a dark desktop).
#pragma once

#include <QProxyStyle>

namespace ovl {

class ClearCheckBoxStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// The colour of the box's outline for `palette`: halfway between the text and the background it is drawn
// on, which contrasts with both on light and dark desktops alike.
QColor CheckBoxOutline(const QPalette& palette);

}  // namespace ovl
