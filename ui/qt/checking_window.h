// The small window shown while the servers are asked for an update: which server is being asked, a busy bar
// and "Arrêter".
#pragma once

#include <QDialog>
#include <chrono>
#include <string>

#include "engine/front_end.h"
#include "ui/qt/dialog_frame.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ovl {

class CheckingWindow : public QDialog {
  Q_OBJECT

 public:
  explicit CheckingWindow(const DialogSetup& setup, QWidget* parent = nullptr);

  void ShowServer(const std::string& serverUrl);

  QLabel* Text() const { return text_; }
  QLabel* ServerLabel() const { return server_; }
  QPushButton* StopButton() const { return stop_; }

 signals:
  // "Arrêter", Escape or the close box: once.
  void StopRequested();

 protected:
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* text_ = nullptr;
  QLabel* server_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QPushButton* stop_ = nullptr;
};

// Runs `check` on a thread of its own while this thread keeps the dialogs alive, and shows a CheckingWindow
// once the check has taken longer than `shownAfter`; its stop ends the check (the choice says stopped).
ServerChoice RunCheckInWindow(const UpdateCheck& check, const DialogSetup& setup,
                              std::chrono::milliseconds shownAfter = kCheckShownAfter);

}  // namespace ovl
