// The message boxes owned by the update dialog: "Erreur" with OK, and questions answered Oui or Non.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

#include "ui/qt/dialog_frame.h"

namespace ovl {

// Caption "Erreur", the warning icon and OK.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& text, const DialogSetup& setup);

// Buttons "Oui" (the default: Enter answers yes) and "Non".
std::unique_ptr<QMessageBox> MakeYesNoBox(QWidget* owner, const QString& caption, const QString& text,
                                          QMessageBox::Icon icon);

// Runs a box made by MakeYesNoBox: true for "Oui".
bool AskYesNoBox(QMessageBox& box);

}  // namespace ovl
