// The message dialogs: an icon, a fixed French text and OK, centred on the primary screen, on top.
#pragma once

#include <QDialog>

#include "engine/front_end.h"
#include "ui/qt/dialog_frame.h"
#include "ui/qt/message_icon.h"

class QLabel;
class QPushButton;

namespace ovl {

class NoticeDialog : public QDialog {
  Q_OBJECT

 public:
  // `detail`, when given, is said under the notice's text, wrapped to its width.
  NoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent = nullptr,
               const QString& detail = {});
  // A message of start-up's own in the shape of "Information": one line and OK.
  NoticeDialog(const QString& caption, const QString& text, const DialogSetup& setup,
               QWidget* parent = nullptr, MessageIcon icon = MessageIcon::Warning);

  // The same with `detail` under the line, wrapped to its width.
  NoticeDialog(const QString& caption, const QString& text, const QString& detail, const DialogSetup& setup,
               QWidget* parent = nullptr);

  QLabel* Text() const { return text_; }
  MessageIcon Icon() const { return icon_; }
  QLabel* Detail() const { return detail_; }  // nullptr without a detail
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // `shape`: the notice whose template the dialog takes.
  void Build(Notice shape, const QString& caption, const QString& text, const QString& detail,
             const DialogSetup& setup);

  MessageIcon icon_ = MessageIcon::Warning;
  QLabel* text_ = nullptr;
  QLabel* detail_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Runs the message dialog of `notice` modally.
void RunNoticeDialog(Notice notice, const DialogSetup& setup, QWidget* parent = nullptr,
                     const QString& detail = {});

}  // namespace ovl
