#include "ui/qt/message_box.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace ovl {
namespace {

std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, MessageIcon icon, const QString& caption,
                                     const QString& text, QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption, text, buttons, owner);
  // Texts carry file names and server comments: never markup.
  box->setTextFormat(Qt::PlainText);
  const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
  const qreal ratio = owner != nullptr ? owner->devicePixelRatioF() : qApp->devicePixelRatio();
  box->setIconPixmap(PaintMessageIcon(icon, size, ratio));
  // Some desktop styles put icons on standard buttons; the program's other buttons have none, so these have
  // none either.
  for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& text, const DialogSetup& setup) {
  auto box = MakeBox(owner, MessageIcon::Warning, "Erreur", text, QMessageBox::Ok);
  box->setDefaultButton(QMessageBox::Ok);
  if (setup.unattended) {
    QTimer::singleShot(kUnattendedMessageTime, box.get(), &QMessageBox::accept);
  }
  return box;
}

std::unique_ptr<QMessageBox> MakeYesNoBox(QWidget* owner, const QString& caption, const QString& text,
                                          MessageIcon icon, QMessageBox::StandardButton defaultAnswer) {
  auto box = MakeBox(owner, icon, caption, text, QMessageBox::Yes | QMessageBox::No);
  box->button(QMessageBox::Yes)->setText("Oui");
  box->button(QMessageBox::No)->setText("Non");
  box->setDefaultButton(defaultAnswer);
  // Escape answers "Non" whatever the default.
  box->setEscapeButton(QMessageBox::No);
  return box;
}

}  // namespace ovl
