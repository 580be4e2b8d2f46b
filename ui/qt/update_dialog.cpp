#include "ui/qt/update_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/progress_share.h"
#include "ui/qt/about_box.h"
#include "ui/qt/artwork.h"
#include "ui/qt/check_box_style.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/message_box.h"
#include "ui/qt/notice_dialog.h"
#include "ui/qt/qt_text.h"
#include "ui/texts.h"

namespace ovl {
namespace {

constexpr QSize kSidePictureSize{113, 260};
// Of the height a larger window adds, the tree's share; the notes (or the progress) take the rest.
constexpr double kTreeShare = 0.3;

bool IsChecked(const QTreeWidgetItem* item) {
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

}  // namespace

UpdateDialog::UpdateDialog(const RunInputs& inputs, const DialogSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup), inputs_(inputs), state_(setup.unattended) {
  PrepareDialogWindow(*this, FromCp1252(texts::kUpdateCaption), setup, true);
  BuildControls();
  InsertItems();
  // The dialog opens ready to be read and answered from the keyboard: the first item's notes in sight, the
  // focus in the tree so that Space ticks, and a lone item already ticked, so that a first Enter starts it.
  if (items_.size() == 1) FirstItem()->setCheckState(0, Qt::Checked);
  if (FirstItem() != nullptr) tree_->setCurrentItem(FirstItem());
  UpdateCount();
  CentreOnPrimaryScreen(*this);
  tree_->setFocus();

  // The run's calls come from its thread as queued calls of this dialog: they run here, in order, and Qt
  // drops those still queued should the dialog go first. The run's thread has ended before the dialog goes
  // (run_ is its last member), so no call is queued for a dialog being destroyed. A call that comes after the
  // dialog has ended (run_ gone) is for nobody.
  run_ = std::make_unique<UpdateRun>(inputs, *this, [this](std::function<void()> call) {
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
          if (run_) call();
        },
        Qt::QueuedConnection);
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
  picture_->setPixmap(SidePicture(picture.size(), devicePixelRatioF(), setup_.skinHue));

  BuildDescription(du);

  download_ = AddPushButton(*this, FromCp1252(texts::kDownloadButton), du.Rect(108, 148, 50, 14));
  download_->setDefault(true);
  cancel_ = AddPushButton(*this, FromCp1252(texts::kCancelButton), du.Rect(171, 148, 50, 14));

  // The status line takes two lines and the whole width beside the picture, so that no size it counts cuts
  // it.
  status_ = AddStaticText(*this, FromCp1252(texts::kFirstStatus), du.Rect(84, 88, 161, 16),
                          Qt::AlignHCenter | Qt::AlignBottom, true);
  status_->setObjectName("statusLine");
  progress_ = new QProgressBar(this);
  progress_->setGeometry(du.Rect(88, 105, 152, 11));
  progress_->setTextVisible(false);
  progress_->setRange(0, kProgressScale);
  progress_->setValue(0);
  progress_->setAccessibleName(FromCp1252(texts::kProgressName));
  // During a run the bar holds the focus: what a screen reader then reads is where the run stands.
  progress_->setFocusPolicy(Qt::StrongFocus);
  // Between the bar and the count: which file the bar is filling with, so that a long file reads as work
  // under way and not as a hang.
  fileLine_ = AddStaticText(*this, {}, du.Rect(88, 125, 152, 8), Qt::AlignHCenter | Qt::AlignTop, false);
  fileLine_->setObjectName("fileLine");
  // Under the bar: the whole update in sizes people read, its speed and the time left.
  runLine_ = AddStaticText(*this, {}, du.Rect(84, 117, 161, 8), Qt::AlignHCenter | Qt::AlignTop, false);
  runLine_->setObjectName("runLine");

  instruction_ = AddStaticText(*this, FromCp1252(texts::kInstruction), du.Rect(89, 8, 144, 18),
                               Qt::AlignLeft | Qt::AlignTop, true);
  // In the instruction's place once it no longer applies: the warning that the main program closes for the
  // install step, kept until the run ends, then what the run installed.
  runNote_ = AddStaticText(*this, {}, du.Rect(89, 2, 154, 27), Qt::AlignLeft | Qt::AlignVCenter, true);
  runNote_->setObjectName("runNote");
  runNote_->hide();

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
  tree_->installEventFilter(this);
  tree_->setAccessibleName(FromCp1252(texts::kTreeName));
  tree_->setAccessibleDescription(FromCp1252(texts::kInstruction));
  if (setup_.styleSheet.isEmpty()) {
    auto* clearChecks = new ClearCheckBoxStyle;
    clearChecks->setParent(tree_);
    tree_->setStyle(clearChecks);
  }

  // The number first, then its words, as they read.
  count_ = AddStaticText(*this, "0", du.Rect(93, 134, 8, 8), Qt::AlignLeft, false);
  countLabel_ =
      AddStaticText(*this, FromCp1252(texts::kOneSelected), du.Rect(101, 134, 85, 8), Qt::AlignLeft, false);
  server_ = AddStaticText(*this, {}, du.Rect(88, 78, 152, 9), Qt::AlignHCenter | Qt::AlignVCenter, false);
  server_->setObjectName("serverLabel");
  server_->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  for (QWidget* hidden :
       {static_cast<QWidget*>(status_), static_cast<QWidget*>(progress_), static_cast<QWidget*>(server_),
        static_cast<QWidget*>(fileLine_), static_cast<QWidget*>(runLine_)}) {
    hidden->hide();
  }
  // The about box, within sight: a small button beside Annuler, named by the context menu's entry.
  about_ = new QToolButton(this);
  about_->setObjectName("aboutButton");
  about_->setText("?");
  const QString aboutEntry = FromCp1252(texts::kAboutMenuEntry).remove('&');
  about_->setToolTip(aboutEntry);
  about_->setAccessibleName(aboutEntry);
  about_->setCursor(Qt::PointingHandCursor);
  const int aboutSide = du.Y(12);
  about_->setGeometry(du.X(240) - aboutSide, du.Y(149), aboutSide, aboutSide);
  connect(about_, &QToolButton::clicked, this, &UpdateDialog::ShowAbout);

  setTabOrder(download_, cancel_);
  setTabOrder(cancel_, tree_);
  setTabOrder(tree_, descriptionArea_);
  setTabOrder(descriptionArea_, about_);

  connect(download_, &QPushButton::clicked, this, &UpdateDialog::OnDownloadButton);
  connect(cancel_, &QPushButton::clicked, this, &UpdateDialog::reject);

  // The template's size is the smallest; a larger window gives its room to the notes and the tree (and to
  // the progress in their place), across to every line, and keeps the buttons at the bottom right.
  setMinimumSize(du.Size(247, 175));
  resize(minimumSize());
  const struct {
    QWidget* widget;
    Growth growth;
  } anchors[] = {
      {instruction_, {0, 0, 1, 0}},
      {runNote_, {0, 0, 1, 0}},
      {tree_, {0, 0, 1, kTreeShare}},
      {description_, {0, kTreeShare, 1, 1 - kTreeShare}},
      {descriptionArea_, {0, kTreeShare, 1, 1 - kTreeShare}},
      {server_, {0, kTreeShare, 1, 0}},
      {status_, {0, kTreeShare, 1, 0}},
      {progress_, {0, kTreeShare, 1, 0}},
      {runLine_, {0, kTreeShare, 1, 0}},
      {fileLine_, {0, kTreeShare, 1, 0}},
      {count_, {0, 1, 0, 0}},
      {countLabel_, {0, 1, 0, 0}},
      {download_, {1, 1, 0, 0}},
      {cancel_, {1, 1, 0, 0}},
      {about_, {1, 1, 0, 0}},
  };
  for (const auto& anchor : anchors)
    anchors_.push_back({anchor.widget, anchor.widget->geometry(), anchor.growth});
}

void UpdateDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const double dx = width() - minimumWidth();
  const double dy = height() - minimumHeight();
  for (const Anchor& anchor : anchors_) {
    const Growth& g = anchor.growth;
    QRect rect = anchor.base.translated(static_cast<int>(g.moveX * dx), static_cast<int>(g.moveY * dy));
    rect.setSize(rect.size() + QSize(static_cast<int>(g.growX * dx), static_cast<int>(g.growY * dy)));
    anchor.widget->setGeometry(rect);
  }
}

void UpdateDialog::BuildDescription(const DialogUnits& du) {
  description_ = new QGroupBox(FromCp1252(texts::kDescription), this);
  description_->setGeometry(du.Rect(88, 75, 152, 54));

  // Release notes can be long: the version line and the comment wrap within the box and scroll together
  // when they need more height than it has, so that every line can be read and none is drawn over another.
  descriptionArea_ = new QScrollArea(this);
  descriptionArea_->setObjectName("descriptionArea");
  descriptionArea_->setGeometry(du.Rect(90, 86, 149, 42));
  descriptionArea_->setFrameShape(QFrame::NoFrame);
  descriptionArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  descriptionArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  descriptionArea_->setWidgetResizable(true);
  descriptionArea_->viewport()->setAutoFillBackground(false);
  // Reached by Tab only when there is something to scroll.
  descriptionArea_->setFocusPolicy(Qt::NoFocus);
  connect(descriptionArea_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
    descriptionArea_->setFocusPolicy(maximum > 0 ? Qt::StrongFocus : Qt::NoFocus);
  });

  auto* content = new QWidget;
  content->setObjectName("descriptionContent");
  content->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(du.X(1), du.Y(1), du.X(1), du.Y(1));
  layout->setSpacing(du.Y(2));
  versionLine_ = AddStaticText(*content, {}, {}, Qt::AlignLeft | Qt::AlignTop, true);
  // The comment sits a little to the right of the version line, as in the template (an indent applies to
  // every edge the text is aligned with: left only).
  comment_ = AddStaticText(*content, {}, {}, Qt::AlignLeft | Qt::AlignVCenter, true);
  comment_->setIndent(du.X(6));
  layout->addWidget(versionLine_);
  layout->addWidget(comment_);
  layout->addStretch(1);
  descriptionArea_->setWidget(content);
  descriptionArea_->setAccessibleName(FromCp1252(texts::kNotesName));
}

void UpdateDialog::InsertItems() {
  for (const Item item : inputs_.OfferedItems()) {
    auto* line =
        new QTreeWidgetItem(tree_, QStringList(FromCp1252(texts::ItemText(item, inputs_.RecordOf(item)))));
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    line->setCheckState(0, Qt::Unchecked);
    // A line too long for the tree is cut: the whole of it shows on hover.
    line->setToolTip(0, line->text(0));
    line->setData(0, Qt::AccessibleDescriptionRole, FromCp1252(texts::VersionLine(inputs_.RecordOf(item))));
    items_.emplace_back(line, item);
    SpeakItem(line);
  }
  // Every change of a check mark counts, by mouse or by keyboard; an item ticked shows its notes.
  connect(tree_, &QTreeWidget::itemChanged, this, &UpdateDialog::UpdateCount);
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* line) {
    SpeakItem(line);
    if (IsChecked(line) && tree_->isEnabled() && tree_->currentItem() != line) tree_->setCurrentItem(line);
  });
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &UpdateDialog::ShowSelectedDescription);
}

void UpdateDialog::SpeakItem(QTreeWidgetItem* line) {
  const auto entry =
      std::find_if(items_.begin(), items_.end(), [line](const auto& e) { return e.first == line; });
  if (entry == items_.end()) return;
  const std::string itemText = texts::ItemText(entry->second, inputs_.RecordOf(entry->second));
  const QString spoken = FromCp1252(texts::ItemSpoken(itemText, IsChecked(line)));
  // Setting it changes the item: said only when it differs, so that the change is not heard again.
  if (line->data(0, Qt::AccessibleTextRole).toString() != spoken)
    line->setData(0, Qt::AccessibleTextRole, spoken);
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
  const QString spoken = FromCp1252(texts::CountSpoken(static_cast<long>(count)));
  count_->setAccessibleName(spoken);
  countLabel_->setAccessibleName(spoken);
}

void UpdateDialog::ShowSelectedDescription() {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  if (selected.isEmpty()) return;
  for (const auto& [line, item] : items_) {
    if (line != selected.first()) continue;
    const VersionRecord& record = inputs_.RecordOf(item);
    versionLine_->setText(FromCp1252(texts::VersionLine(record)));
    comment_->setText(FromCp1252(texts::DisplayComment(record.comment)));
    descriptionArea_->verticalScrollBar()->setValue(0);
  }
}

void UpdateDialog::OnDownloadButton() {
  if (!run_) return;
  const Selection ticked = CheckedItems();
  switch (state_.OnDownloadClick(ticked)) {
    case UpdateDialogState::Click::Nothing:
      return;
    case UpdateDialogState::Click::Finish:
      done(QDialog::Accepted);
      return;
    case UpdateDialogState::Click::Run:
      ShowRunView();
      run_->Start(ticked);
      return;
    case UpdateDialogState::Click::NothingTicked:
      run_->Start(ticked);
      return;
  }
}

void UpdateDialog::reject() {
  if (state_.OnClose()) QDialog::reject();
}

void UpdateDialog::done(int result) {
  QDialog::done(result);
  // The run ends with the dialog, once it is out of sight: its transfer stops and nothing of it reaches the
  // dialog any more.
  run_.reset();
}

void UpdateDialog::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(FromCp1252(texts::kAboutMenuEntry), this, &UpdateDialog::ShowAbout);
  menu->popup(event->globalPos());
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
  auto* about = new AboutBox(setup_, this);
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->open();
}

bool UpdateDialog::eventFilter(QObject* watched, QEvent* event) {
  // Reached from the keyboard, the tree selects its first item so that its description shows; a click
  // selects what it points at by itself.
  if (watched == tree_ && event->type() == QEvent::FocusIn &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason &&
      tree_->selectedItems().isEmpty() && FirstItem() != nullptr) {
    tree_->setCurrentItem(FirstItem());
  }
  return QDialog::eventFilter(watched, event);
}

void UpdateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  CentreWhenFrameKnown(*this);
  if (state_.StartsByItself()) QTimer::singleShot(0, this, &UpdateDialog::StartUnattended);
}

void UpdateDialog::StartUnattended() {
  for (const auto& entry : items_) entry.first->setCheckState(0, Qt::Checked);
  OnDownloadButton();
}

void UpdateDialog::ShowDescription(bool shown) {
  for (QWidget* widget : {static_cast<QWidget*>(description_), static_cast<QWidget*>(descriptionArea_)}) {
    widget->setVisible(shown);
  }
  for (QWidget* widget :
       {static_cast<QWidget*>(progress_), static_cast<QWidget*>(status_), static_cast<QWidget*>(server_),
        static_cast<QWidget*>(fileLine_), static_cast<QWidget*>(runLine_)}) {
    widget->setVisible(!shown);
  }
}

void UpdateDialog::ShowFileLine(const std::string& fileName) {
  if (fileName.empty()) {
    fileLine_->clear();
    fileLine_->setToolTip({});
    return;
  }
  // A long name loses its middle: its start and its extension tell files apart best. Whole on hover.
  const QString whole = FromCp1252(texts::FileLine(fileName));
  fileLine_->setText(fileLine_->fontMetrics().elidedText(whole, Qt::ElideMiddle, fileLine_->width()));
  fileLine_->setToolTip(whole);
}

// RunObserver

void UpdateDialog::OnPhase(RunPhase phase) {
  const UpdateDialogState::PhaseTurn turn = state_.OnPhase(phase);
  if (turn.runOver) {
    cancel_->setEnabled(state_.CancelEnabled());
    // A question still open belongs to a run that is over: its answer would change nothing.
    if (question_) question_->reject();
    if (turn.closeAgain) QTimer::singleShot(0, this, &UpdateDialog::reject);
  }
  switch (phase) {
    case RunPhase::Running:
      ShowRunView();
      break;
    case RunPhase::Finished:
      status_->setText(FromCp1252(texts::kFinished));
      ShowFileLine({});
      // The tree is locked from the start of a run: its ticks are what the run fetched and installed.
      ShowRunNote(texts::InstalledSummary(InstalledItems(inputs_, CheckedItems())));
      download_->setText(FromCp1252(texts::kFinishButton));
      // "Terminer" is the ending Enter gives, whichever button had the focus.
      download_->setDefault(true);
      download_->setFocus();
      if (turn.pressFinish) QTimer::singleShot(0, this, &UpdateDialog::OnDownloadButton);
      break;
    case RunPhase::Failed:
      ResetSelectionView();
      ShowError(texts::kRunFailed, [this] {
        if (isVisible() && state_.OnFailureSeen()) done(QDialog::Rejected);
      });
      break;
    case RunPhase::Choosing:
      break;
  }
}

void UpdateDialog::ShowRunView() {
  download_->setText(FromCp1252(texts::kWaitButton));
  // The choice is made: ticking or unticking now would not change what this run fetches.
  tree_->setEnabled(false);
  progress_->setValue(0);
  ShowFileLine({});
  runLine_->clear();
  ShowRunNote({});
  ShowDescription(false);
  progress_->setFocus();
  server_->setText(FromCp1252(texts::ServerLabel(inputs_.offer.serverUrl)));
}

void UpdateDialog::OnProgress(const Progress& progress) {
  progress_->setValue(ProgressShare(progress));
  status_->setText(FromCp1252(texts::ProgressText(progress)));
  if (progress.runTotalBytes > 0) runLine_->setText(FromCp1252(texts::RunProgressLine(progress)));
  progress_->setAccessibleDescription(status_->text() + "\n" + runLine_->text());
  ShowFileLine(progress.fileName);
}

void UpdateDialog::OnStep(RunStep step) {
  // The install step has begun: it runs to its end, Annuler included.
  state_.OnInstallStep();
  cancel_->setEnabled(state_.CancelEnabled());
  status_->setText(FromCp1252(texts::StepText(step)));
  ShowFileLine({});
  // The warning is read while the main program closes and the page is rebuilt: it stays in sight, whole.
  if (step == RunStep::ClosingMainProgram) ShowRunNote(texts::StepText(step));
}

void UpdateDialog::ShowRunNote(const std::string& text) {
  runNote_->setText(FromCp1252(text));
  runNote_->setVisible(!text.empty());
  instruction_->setVisible(text.empty());
}

void UpdateDialog::OnError(const RunError& error, Seen seen) {
  ShowError(texts::ErrorText(error), std::move(seen));
}

void UpdateDialog::ShowError(const std::string& text, std::function<void()> then) {
  QMessageBox* box = MakeErrorBox(this, FromCp1252(text), setup_).release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [then = std::move(then)] {
    if (then) then();
  });
  box->open();
}

void UpdateDialog::Ask(Question question, Answer answer) {
  if (state_.AnswersForTheUser()) {
    answer(true);
    return;
  }
  // Adding the new stations to the personal list is what the question proposes and what most people want;
  // "Non" loses nothing that cannot be done by hand later, so Enter keeps answering "Oui".
  QMessageBox* box =
      MakeYesNoBox(this, FromCp1252(texts::QuestionCaption(question)),
                   FromCp1252(texts::QuestionText(question)), MessageIcon::Question, QMessageBox::Yes)
          .release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [box, answer = std::move(answer)] {
    answer(box->clickedButton() == box->button(QMessageBox::Yes));
  });
  question_ = box;
  box->open();
}

void UpdateDialog::ShowNotice(Notice notice) {
  auto* dialog = new NoticeDialog(notice, setup_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void UpdateDialog::ResetSelectionView() {
  download_->setText(FromCp1252(texts::kDownloadButton));
  tree_->setEnabled(true);
  ShowRunNote({});
  ShowDescription(true);
  for (const auto& entry : items_) entry.first->setCheckState(0, Qt::Unchecked);
  UpdateCount();
  versionLine_->clear();
  comment_->clear();
}

}  // namespace ovl
