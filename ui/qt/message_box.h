// The message boxes owned by the update dialog: "Erreur" with OK, and questions answered Oui or Non.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

#include "ui/qt/dialog_frame.h"
#include "ui/qt/message_icon.h"

namespace ovl {

// Caption "Erreur", the warning icon and OK.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& text, const DialogSetup& setup);

// Buttons "Oui" and "Non"; `defaultAnswer` is the one Enter gives (QMessageBox::Yes or QMessageBox::No).
std::unique_ptr<QMessageBox> MakeYesNoBox(QWidget* owner, const QString& caption, const QString& text,
                                          MessageIcon icon, QMessageBox::StandardButton defaultAnswer);

}  // namespace ovl
