#include "ui/qt/message_box.h"

#include <QPushButton>
#include <QTimer>

namespace ovl {
namespace {

std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                     const QString& text) {
  auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::NoButton, owner);
  // Texts carry file names and server comments: never markup.
  box->setTextFormat(Qt::PlainText);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& text, const DialogSetup& setup) {
  auto box = MakeBox(owner, QMessageBox::Warning, "Erreur", text);
  box->setStandardButtons(QMessageBox::Ok);
  if (setup.unattended) {
    QTimer::singleShot(kUnattendedMessageTime, box.get(), &QMessageBox::accept);
  }
  return box;
}

std::unique_ptr<QMessageBox> MakeYesNoBox(QWidget* owner, const QString& caption, const QString& text,
                                          QMessageBox::Icon icon) {
  auto box = MakeBox(owner, icon, caption, text);
  box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box->button(QMessageBox::Yes)->setText("Oui");
  box->button(QMessageBox::No)->setText("Non");
  box->setDefaultButton(QMessageBox::Yes);
  return box;
}

bool AskYesNoBox(QMessageBox& box) {
  box.exec();
  return box.clickedButton() == box.button(QMessageBox::Yes);
}

}  // namespace ovl
