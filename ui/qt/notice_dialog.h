// The four message dialogs: an icon, a fixed French text and OK, centred on the primary screen, on top.
#pragma once

#include <QDialog>

#include "engine/front_end.h"
#include "ui/qt/dialog_frame.h"

class QLabel;
class QPushButton;

namespace ovl {

class NoticeDialog : public QDialog {
  Q_OBJECT

 public:
  NoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent = nullptr);

  QLabel* Text() const { return text_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* text_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Runs the message dialog of `notice` modally.
void RunNoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent = nullptr);

}  // namespace ovl
