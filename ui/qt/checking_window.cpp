#include "ui/qt/checking_window.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <thread>

#include "base/threads.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {

CheckingWindow::CheckingWindow(const DialogSetup& setup, QWidget* parent) : QDialog(parent) {
  PrepareDialogWindow(*this, FromCp1252(texts::kUpdateCaption), setup, true);
  DialogUnits du(font());
  du.FitText(FromCp1252(texts::kLookingForUpdates), 150);

  text_ = AddStaticText(*this, FromCp1252(texts::kLookingForUpdates), du.Rect(10, 9, 150, 9),
                        Qt::AlignLeft | Qt::AlignVCenter, false);
  // An address can be long: it keeps one line and shows whole on hover.
  server_ = AddStaticText(*this, {}, du.Rect(10, 21, 150, 9), Qt::AlignLeft | Qt::AlignVCenter, false);
  server_->setObjectName("checkedServer");
  busy_ = new QProgressBar(this);
  busy_->setGeometry(du.Rect(10, 34, 150, 9));
  busy_->setTextVisible(false);
  busy_->setRange(0, 0);  // how long the servers take is not known: a busy bar
  stop_ = AddPushButton(*this, FromCp1252(texts::kStopButton), du.Rect(60, 50, 50, 14));
  stop_->setDefault(true);
  connect(stop_, &QPushButton::clicked, this, &CheckingWindow::reject);

  setFixedSize(du.Size(170, 71));
  CentreOnPrimaryScreen(*this);
  stop_->setFocus();
}

void CheckingWindow::ShowServer(const std::string& serverUrl) {
  const QString whole = FromCp1252(texts::ServerLabel(serverUrl));
  server_->setText(server_->fontMetrics().elidedText(whole, Qt::ElideMiddle, server_->width()));
  server_->setToolTip(whole);
}

void CheckingWindow::reject() {
  // The window stays until the check has ended, which a stop makes soon; a second press has nothing to add.
  if (!stop_->isEnabled()) return;
  stop_->setEnabled(false);
  emit StopRequested();
}

void CheckingWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreWhenFrameKnown(*this);
}

ServerChoice RunCheckInWindow(const UpdateCheck& check, const DialogSetup& setup,
                              std::chrono::milliseconds shownAfter) {
  const auto stop = std::make_shared<CheckStop>();
  CheckingWindow window(setup);
  window.setWindowModality(Qt::ApplicationModal);
  QObject::connect(&window, &CheckingWindow::StopRequested, [stop] { stop->Stop(); });
  QTimer shower;
  shower.setSingleShot(true);
  QObject::connect(&shower, &QTimer::timeout, &window, &QWidget::show);
  shower.start(shownAfter);

  // The window and the loop outlive the worker, which is joined below: what it posts to them is delivered,
  // or dropped with them once they go.
  QEventLoop loop;
  ServerChoice choice;
  const auto work = [&] {
    CheckHooks hooks;
    hooks.stop = stop;
    hooks.onAsking = [&window](const std::string& serverUrl) {
      QMetaObject::invokeMethod(
          &window, [&window, serverUrl] { window.ShowServer(serverUrl); }, Qt::QueuedConnection);
    };
    choice = check(hooks);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  };
  JoinedThread worker("the update check", work);
  if (!worker.Started()) work();
  loop.exec();
  worker.Join();
  shower.stop();
  window.hide();
  // A stop pressed as the last answer came in still means the user wants no update now.
  if (stop->Stopped()) choice.stopped = true;
  return choice;
}

}  // namespace ovl
