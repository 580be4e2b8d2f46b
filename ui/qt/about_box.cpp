/*
 * Builds the about box once, in its constructor: the texts are measured first, then icon, labels
 * and button are placed in dialog units and the size is fixed.
 */
#include "ui/qt/about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ui/qt/artwork.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {

AboutBox::AboutBox(const DialogSetup& setup, QWidget* parent) : QDialog(parent) {
  // Not topmost and not placed: it opens over the dialog that asked for it.
  PrepareDialogWindow(*this, FromCp1252(texts::kAboutCaption), setup, false);
  const QString title = FromCp1252(texts::AboutTitle());
  const QString secondLine = FromCp1252(texts::kAboutEdition);
  DialogUnits du(font());
  // 77 and 59 are the widths of the two labels below, so each pair must change together.
  du.FitText(title, 77);
  du.FitText(secondLine, 59);

  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(iconSize, iconSize));
  // Only the position follows the dialog units; the size stays in the style's pixels.
  icon->setGeometry(du.X(7), du.Y(7), iconSize, iconSize);

  title_ = AddStaticText(*this, title, du.Rect(40, 7, 77, 8), Qt::AlignLeft, false);
  secondLine_ = AddStaticText(*this, secondLine, du.Rect(40, 20, 59, 8), Qt::AlignLeft, false);

  auto* ok = AddPushButton(*this, "OK", du.Rect(137, 11, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // 137 + 50 leaves 7 units right of the button, the icon's margin on the left.
  setFixedSize(du.Size(194, 34));
  ok->setFocus();
}

}  // namespace ovl
