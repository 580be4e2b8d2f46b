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

// No server list in URLs_update.txt.
class CBugDlg : public NoticeDialog {
 public:
  explicit CBugDlg(const DialogSetup& setup, QWidget* parent = nullptr)
      : NoticeDialog(Notice::NoServerList, setup, parent) {}
};

// No update for now.
class CBugDlg1 : public NoticeDialog {
 public:
  explicit CBugDlg1(const DialogSetup& setup, QWidget* parent = nullptr)
      : NoticeDialog(Notice::NothingNew, setup, parent) {}
};

// No server answered.
class CBugDlg2 : public NoticeDialog {
 public:
  explicit CBugDlg2(const DialogSetup& setup, QWidget* parent = nullptr)
      : NoticeDialog(Notice::Unreachable, setup, parent) {}
};

// The download button was pressed with nothing checked.
class CBugDlg3 : public NoticeDialog {
 public:
  explicit CBugDlg3(const DialogSetup& setup, QWidget* parent = nullptr)
      : NoticeDialog(Notice::NothingSelected, setup, parent) {}
};

// Runs the message dialog of `notice` modally.
void RunNoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent = nullptr);

}  // namespace ovl
