#include "ui/qt/update_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <thread>

#include "ui/qt/about_box.h"
#include "ui/qt/artwork.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/message_box.h"
#include "ui/qt/notice_dialog.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

constexpr QSize kSidePictureSize{113, 260};

bool IsChecked(const QTreeWidgetItem* item) {
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

}  // namespace

UpdateDialog::UpdateDialog(const RunInputs& inputs, const DialogSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup), run_(std::make_unique<UpdateRun>(inputs, *this)) {
  PrepareDialogWindow(*this, FromCp1252(texts::kUpdateCaption), setup, true);
  BuildControls();
  InsertItems();
  UpdateCount();
  CentreOnPrimaryScreen(*this);
  download_->setFocus();

  // Transfer outcomes are handed over on a worker thread; they are run here, on the dialog's thread. The
  // application object outlives every dialog, so the wake-up never posts to a dialog that is being destroyed.
  const QPointer<UpdateDialog> self(this);
  run_->Channel().SetWakeUp([self] {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app,
          [self] {
            if (self) self->DrainRun();
          },
          Qt::QueuedConnection);
    }
  });
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::BuildControls() {
  DialogUnits du(font());
  du.FitText(FromCp1252(texts::kInstruction), 144);
  du.FitText(FromCp1252(texts::kFirstStatus), 160);
  du.FitText(FromCp1252(texts::kManySelected), 85);

  // Template order is tab order: the download button, Annuler, the tree.
  picture_ = new QLabel(this);
  const QRect pictureBox = du.Rect(7, 7, 75, 161);
  QRect picture(QPoint(), kSidePictureSize.scaled(pictureBox.size(), Qt::KeepAspectRatio));
  picture.moveCenter(pictureBox.center());
  picture_->setGeometry(picture);
  picture_->setPixmap(SidePicture(picture.size(), devicePixelRatioF()));

  description_ = new QGroupBox(FromCp1252(texts::kDescription), this);
  description_->setGeometry(du.Rect(88, 75, 152, 54));
  versionLine_ = AddStaticText(*this, {}, du.Rect(91, 87, 144, 9), Qt::AlignLeft | Qt::AlignTop, true);
  comment_ = AddStaticText(*this, {}, du.Rect(97, 97, 141, 30), Qt::AlignLeft | Qt::AlignTop, true);

  download_ = AddPushButton(*this, FromCp1252(texts::kDownloadButton), du.Rect(108, 148, 50, 14));
  download_->setDefault(true);
  cancel_ = AddPushButton(*this, FromCp1252(texts::kCancelButton), du.Rect(171, 148, 50, 14));

  status_ = AddStaticText(*this, FromCp1252(texts::kFirstStatus), du.Rect(84, 95, 160, 8),
                          Qt::AlignHCenter | Qt::AlignTop, false);
  progress_ = new QProgressBar(this);
  progress_->setGeometry(du.Rect(88, 105, 152, 18));
  progress_->setTextVisible(false);
  progress_->setRange(0, 100);
  progress_->setValue(0);

  instruction_ = AddStaticText(*this, FromCp1252(texts::kInstruction), du.Rect(89, 8, 144, 18),
                               Qt::AlignLeft | Qt::AlignTop, true);

  tree_ = new QTreeWidget(this);
  tree_->setGeometry(du.Rect(88, 30, 152, 41));
  tree_->setColumnCount(1);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setDragEnabled(false);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);

  countLabel_ =
      AddStaticText(*this, FromCp1252(texts::kOneSelected), du.Rect(101, 134, 85, 8), Qt::AlignLeft, false);
  count_ = AddStaticText(*this, "0", du.Rect(93, 134, 8, 8), Qt::AlignLeft, false);
  server_ = AddStaticText(*this, {}, du.Rect(88, 78, 152, 9), Qt::AlignHCenter | Qt::AlignVCenter, false);
  server_->setObjectName("serverLabel");
  server_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  for (QWidget* hidden :
       {static_cast<QWidget*>(status_), static_cast<QWidget*>(progress_), static_cast<QWidget*>(server_)}) {
    hidden->hide();
  }
  setTabOrder(download_, cancel_);
  setTabOrder(cancel_, tree_);

  connect(download_, &QPushButton::clicked, this, &UpdateDialog::OnDownloadButton);
  connect(cancel_, &QPushButton::clicked, this, &UpdateDialog::reject);
  setFixedSize(du.Size(247, 175));
}

void UpdateDialog::InsertItems() {
  const RunInputs& inputs = run_->Inputs();
  for (const Item item : inputs.OfferedItems()) {
    auto* line =
        new QTreeWidgetItem(tree_, QStringList(FromCp1252(texts::ItemText(item, inputs.RecordOf(item)))));
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    line->setCheckState(0, Qt::Unchecked);
    items_.emplace_back(line, item);
  }
  firstItem_ = items_.empty() ? nullptr : items_[0].first;
  secondItem_ = items_.size() < 2 ? nullptr : items_[1].first;
  // Every change of a check mark counts, by mouse or by keyboard.
  connect(tree_, &QTreeWidget::itemChanged, this, &UpdateDialog::UpdateCount);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &UpdateDialog::ShowSelectedDescription);
}

Selection UpdateDialog::CheckedItems() const {
  Selection selection;
  for (const auto& [line, item] : items_) {
    if (IsChecked(line)) (item == Item::Software ? selection.software : selection.radioList) = true;
  }
  return selection;
}

void UpdateDialog::UpdateCount() {
  const auto count =
      std::count_if(items_.begin(), items_.end(), [](const auto& entry) { return IsChecked(entry.first); });
  count_->setText(QString::number(count));
  countLabel_->setText(FromCp1252(count > 1 ? texts::kManySelected : texts::kOneSelected));
}

void UpdateDialog::ShowSelectedDescription() {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  for (const auto& [line, item] : items_) {
    if (line != selected.first()) continue;
    const VersionRecord& record = run_->Inputs().RecordOf(item);
    versionLine_->setText(FromCp1252(texts::VersionLine(record)));
    comment_->setText(FromCp1252(texts::DisplayComment(record.comment)));
  }
}

void UpdateDialog::OnDownloadButton() {
  if (blocking_) return;
  switch (run_->Phase()) {
    case RunPhase::Finished:
      EndDialog(true);
      return;
    case RunPhase::Running:
      return;
    case RunPhase::Choosing:
    case RunPhase::Failed:
      run_->Start(CheckedItems());
      return;
  }
}

void UpdateDialog::reject() {
  // While a long step runs the dialog takes no input: a close request waits until the step is done, as a
  // click does.
  if (blocking_) {
    closeRequested_ = true;
    return;
  }
  if (run_->Phase() == RunPhase::Running) {
    const auto box = MakeYesNoBox(this, FromCp1252(texts::kCancelQuestionCaption),
                                  FromCp1252(texts::kCancelQuestion), QMessageBox::Warning);
    if (!AskYesNoBox(*box)) return;
  }
  end_ = DialogEnd::Cancelled;
  QDialog::reject();
}

void UpdateDialog::done(int result) {
  // No transfer outcome reaches the run once the dialog has ended; the run itself goes with the dialog.
  if (run_) run_->Channel().Close();
  QDialog::done(result);
}

void UpdateDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(FromCp1252(texts::kAboutMenuEntry), this, &UpdateDialog::ShowAbout);
  menu.exec(event->globalPos());
}

void UpdateDialog::keyPressEvent(QKeyEvent* event) {
  // F1, the help key, opens the about box; no control of the dialog takes it for itself.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowAbout();
    return;
  }
  QDialog::keyPressEvent(event);
}

void UpdateDialog::ShowAbout() {
  AboutBox about(setup_, this);
  about.exec();
}

void UpdateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CentreWhenFrameKnown(*this);
  if (setup_.unattended) QTimer::singleShot(0, this, &UpdateDialog::StartUnattended);
}

void UpdateDialog::StartUnattended() {
  for (const auto& entry : items_) entry.first->setCheckState(0, Qt::Checked);
  OnDownloadButton();
}

void UpdateDialog::DrainRun() {
  run_->Channel().Drain();
}

void UpdateDialog::ShowDescription(bool shown) {
  for (QWidget* widget : {static_cast<QWidget*>(description_), static_cast<QWidget*>(versionLine_),
                          static_cast<QWidget*>(comment_)}) {
    widget->setVisible(shown);
  }
  for (QWidget* widget :
       {static_cast<QWidget*>(progress_), static_cast<QWidget*>(status_), static_cast<QWidget*>(server_)}) {
    widget->setVisible(!shown);
  }
}

// RunObserver

void UpdateDialog::OnPhase(RunPhase phase) {
  switch (phase) {
    case RunPhase::Running:
      download_->setText(FromCp1252(texts::kWaitButton));
      runFailed_ = false;
      ShowDescription(false);
      server_->setText(FromCp1252(texts::ServerLabel(run_->Inputs().offer.serverUrl)));
      repaint();
      break;
    case RunPhase::Finished:
      status_->setText(FromCp1252(texts::kFinished));
      download_->setText(FromCp1252(texts::kFinishButton));
      if (setup_.unattended) QTimer::singleShot(0, this, &UpdateDialog::OnDownloadButton);
      break;
    case RunPhase::Failed:
      ResetSelectionView();
      ShowError(texts::kRunFailed);
      break;
    case RunPhase::Choosing:
      break;
  }
}

void UpdateDialog::OnProgress(const Progress& progress) {
  if (!progress.BatchDone()) {
    // An empty range would make the bar a busy indicator; a batch of one file shows an empty bar instead.
    if (progress.fileIndex == 0) progress_->setRange(0, std::max(progress.fileCount - 1, 1));
    progress_->setValue(progress.fileIndex);
  }
  status_->setText(FromCp1252(texts::ProgressText(progress)));
}

void UpdateDialog::OnStep(RunStep step) {
  status_->setText(FromCp1252(texts::StepText(step)));
}

void UpdateDialog::OnError(const RunError& error) {
  ShowError(texts::ErrorText(error));
}

void UpdateDialog::ShowError(const std::string& text) {
  const auto box = MakeErrorBox(this, FromCp1252(text), setup_);
  box->exec();
  // Nobody is there to try again: an unattended run ends with its failure.
  if (setup_.unattended && runFailed_ && isVisible()) {
    end_ = DialogEnd::Failed;
    done(QDialog::Rejected);
  }
}

bool UpdateDialog::Ask(Question question) {
  if (setup_.unattended) return true;
  const auto box = MakeYesNoBox(this, FromCp1252(texts::QuestionCaption(question)),
                                FromCp1252(texts::QuestionText(question)), QMessageBox::Question);
  return AskYesNoBox(*box);
}

void UpdateDialog::ShowNotice(Notice notice) {
  RunNoticeDialog(notice, setup_, this);
}

void UpdateDialog::ResetSelectionView() {
  download_->setText(FromCp1252(texts::kDownloadButton));
  ShowDescription(true);
  for (QTreeWidgetItem* item : {firstItem_, secondItem_}) {
    if (item != nullptr) item->setCheckState(0, Qt::Unchecked);
  }
  UpdateCount();
  versionLine_->clear();
  comment_->clear();
  runFailed_ = true;
}

void UpdateDialog::EndDialog(bool finished) {
  end_ = finished ? DialogEnd::Finished : DialogEnd::Cancelled;
  done(finished ? QDialog::Accepted : QDialog::Rejected);
}

void UpdateDialog::RunBlocking(const std::function<void()>& step) {
  // The step runs on a thread of its own while this thread keeps painting; input waits until it is done.
  blocking_ = true;
  QEventLoop loop;
  std::thread worker([&step, &loop] {
    step();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  blocking_ = false;
  if (closeRequested_) {
    closeRequested_ = false;
    // After the handler that ran the step has returned: the run must not end under its own feet.
    QTimer::singleShot(0, this, &UpdateDialog::reject);
  }
}

}  // namespace ovl
