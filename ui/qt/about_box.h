// The about box, reached from the update dialog's context menu and F1.
#pragma once

#include <QDialog>

#include "ui/qt/dialog_frame.h"

class QLabel;

namespace ovl {

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(const DialogSetup& setup, QWidget* parent = nullptr);

  QLabel* Title() const { return title_; }
  QLabel* SecondLine() const { return secondLine_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* secondLine_ = nullptr;
};

}  // namespace ovl
