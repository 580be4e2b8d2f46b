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
#include <thread>

#include "base/text_utils.h"
#include "ui/qt/about_dialog.h"
#include "ui/qt/artwork.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/message_box.h"
#include "ui/qt/notice_dialog.h"
#include "ui/qt/qt_text.h"

namespace ovl {
namespace {

constexpr const char* kInstruction =
    "Les mises \xE0 jours suivantes sont disponibles.\nCochez celles que vous souhaitez effectuer :";
constexpr const char* kFirstStatus =
    "Le t\xE9l\xE9"
    "chargement peut prendre quelques minutes.";
constexpr const char* kSoftwareName = "Ondaleo ";
constexpr const char* kRadioListName = "Liste des radios ";
constexpr QSize kSidePictureSize{113, 260};

bool IsChecked(const QTreeWidgetItem* item) {
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

void ShowCommentLines(std::string& comment) {
  while (comment.find("\\n") != std::string::npos) ReplaceFirst(comment, "\\n", "\n");
}

}  // namespace

COvlupdateDlg::COvlupdateDlg(SharedState& state, const DialogSetup& setup, QWidget* parent)
    : QDialog(parent), m_state(state), m_setup(setup), m_run(std::make_unique<UpdateRun>(state, *this)) {
  PrepareDialogWindow(*this, FromCp1252(kUpdateDialogCaption), setup, true);
  BuildControls();
  InsertItems();
  UpdateCount();
  CentreOnPrimaryScreen(*this);
  m_download->setFocus();

  // Transfer outcomes are handed over on a worker thread; they are run here, on the dialog's thread. The
  // application object outlives every dialog, so the wake-up never posts to a dialog that is being destroyed.
  const QPointer<COvlupdateDlg> self(this);
  m_run->Channel().SetWakeUp([self] {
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

COvlupdateDlg::~COvlupdateDlg() = default;

void COvlupdateDlg::BuildControls() {
  DialogUnits du(font());
  du.FitText(FromCp1252(kInstruction), 144);
  du.FitText(FromCp1252(kFirstStatus), 160);
  du.FitText(FromCp1252(kManySelected), 85);

  // Template order is tab order: the download button, Annuler, the tree.
  m_picture = new QLabel(this);
  const QRect pictureBox = du.Rect(7, 7, 75, 161);
  QRect picture(QPoint(), kSidePictureSize.scaled(pictureBox.size(), Qt::KeepAspectRatio));
  picture.moveCenter(pictureBox.center());
  m_picture->setGeometry(picture);
  m_picture->setPixmap(SidePicture(picture.size(), devicePixelRatioF()));

  m_description = new QGroupBox("Description", this);
  m_description->setGeometry(du.Rect(88, 75, 152, 54));
  m_versionLine = AddStaticText(*this, {}, du.Rect(91, 87, 144, 9), Qt::AlignLeft | Qt::AlignTop, true);
  m_comment = AddStaticText(*this, {}, du.Rect(97, 97, 141, 30), Qt::AlignLeft | Qt::AlignTop, true);

  m_download = AddPushButton(*this, FromCp1252(kCaptionDownload), du.Rect(108, 148, 50, 14));
  m_download->setDefault(true);
  m_cancel = AddPushButton(*this, "Annuler", du.Rect(171, 148, 50, 14));

  m_status = AddStaticText(*this, FromCp1252(kFirstStatus), du.Rect(84, 95, 160, 8),
                           Qt::AlignHCenter | Qt::AlignTop, false);
  m_progress = new QProgressBar(this);
  m_progress->setGeometry(du.Rect(88, 105, 152, 18));
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 100);
  m_progress->setValue(0);

  m_instruction = AddStaticText(*this, FromCp1252(kInstruction), du.Rect(89, 8, 144, 18),
                                Qt::AlignLeft | Qt::AlignTop, true);

  m_tree = new QTreeWidget(this);
  m_tree->setGeometry(du.Rect(88, 30, 152, 41));
  m_tree->setColumnCount(1);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(false);
  m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->setDragEnabled(false);
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);

  m_countLabel =
      AddStaticText(*this, FromCp1252(kOneSelected), du.Rect(101, 134, 85, 8), Qt::AlignLeft, false);
  m_count = AddStaticText(*this, "0", du.Rect(93, 134, 8, 8), Qt::AlignLeft, false);
  m_server = AddStaticText(*this, {}, du.Rect(88, 78, 152, 9), Qt::AlignHCenter | Qt::AlignVCenter, false);
  m_server->setObjectName("serverLabel");
  m_server->setFrameStyle(QFrame::Panel | QFrame::Sunken);

  for (QWidget* hidden : {static_cast<QWidget*>(m_status), static_cast<QWidget*>(m_progress),
                          static_cast<QWidget*>(m_server)}) {
    hidden->hide();
  }
  setTabOrder(m_download, m_cancel);
  setTabOrder(m_cancel, m_tree);

  connect(m_download, &QPushButton::clicked, this, &COvlupdateDlg::OnDownloadButton);
  connect(m_cancel, &QPushButton::clicked, this, &COvlupdateDlg::reject);
  setFixedSize(du.Size(247, 175));
}

void COvlupdateDlg::InsertItems() {
  const auto add = [this](const char* name, const VersionRecord& record) {
    auto* item = new QTreeWidgetItem(m_tree, QStringList(FromCp1252(name + record.version)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
  };
  // The software item comes first whenever it is available; the second item is always the radio list.
  if (m_state.softwareUpdateAvailable) {
    m_hFirstItem = add(kSoftwareName, m_state.remoteSoftware);
    if (m_state.radioListUpdateAvailable) m_hSecondItem = add(kRadioListName, m_state.remoteRadioList);
  } else {
    m_hFirstItem = add(kRadioListName, m_state.remoteRadioList);
  }
  // Every change of a check mark counts, by mouse or by keyboard.
  connect(m_tree, &QTreeWidget::itemChanged, this, &COvlupdateDlg::UpdateCount);
  connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &COvlupdateDlg::OnTreeSelChanged);
}

void COvlupdateDlg::UpdateCount() {
  const int count = (IsChecked(m_hFirstItem) ? 1 : 0) + (IsChecked(m_hSecondItem) ? 1 : 0);
  m_count->setText(QString::number(count));
  m_countLabel->setText(FromCp1252(count > 1 ? kManySelected : kOneSelected));
}

void COvlupdateDlg::OnTreeSelChanged() {
  const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
  if (selected.isEmpty()) return;
  const QString text = selected.first()->text(0);

  // The comments' backslash-n pairs become line breaks in the records themselves; completion turns them back
  // before it writes a comment.
  ShowCommentLines(m_state.remoteSoftware.comment);
  ShowCommentLines(m_state.remoteRadioList.comment);

  const VersionRecord* record = nullptr;
  if (m_state.softwareUpdateAvailable && text.contains("Ondaleo")) record = &m_state.remoteSoftware;
  if ((m_state.softwareUpdateAvailable && text.contains("Liste des radios")) ||
      !m_state.softwareUpdateAvailable) {
    record = &m_state.remoteRadioList;
  }
  if (record == nullptr) return;
  m_versionLine->setText(FromCp1252("Version " + record->version + " - " + record->date));
  m_comment->setText(FromCp1252(record->comment));
}

void COvlupdateDlg::OnDownloadButton() {
  if (m_blocking) return;
  m_run->OnDownloadButton(IsChecked(m_hFirstItem), IsChecked(m_hSecondItem));
}

void COvlupdateDlg::reject() {
  // While a long step runs the dialog takes no input: a close request waits until the step is done, as a
  // click does.
  if (m_blocking) {
    m_closeRequested = true;
    return;
  }
  if (m_run->ButtonCaption() == kCaptionWait) {
    const auto box = MakeYesNoBox(this, FromCp1252(kCancelQuestionCaption), FromCp1252(kCancelQuestion),
                                  QMessageBox::Warning);
    if (!AskYesNoBox(*box)) return;
  }
  m_end = DialogEnd::Cancelled;
  QDialog::reject();
}

void COvlupdateDlg::done(int result) {
  // No transfer outcome reaches the run once the dialog has ended; the run itself goes with the dialog.
  if (m_run) m_run->Channel().Close();
  QDialog::done(result);
}

void COvlupdateDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(FromCp1252(kAboutMenuEntry), this, &COvlupdateDlg::ShowAbout);
  menu.exec(event->globalPos());
}

void COvlupdateDlg::keyPressEvent(QKeyEvent* event) {
  // F1, the help key, opens the about box; no control of the dialog takes it for itself.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ShowAbout();
    return;
  }
  QDialog::keyPressEvent(event);
}

void COvlupdateDlg::ShowAbout() {
  CAboutDlg about(m_setup, this);
  about.exec();
}

void COvlupdateDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  CentreWhenFrameKnown(*this);
  if (m_setup.unattended) QTimer::singleShot(0, this, &COvlupdateDlg::StartUnattended);
}

void COvlupdateDlg::StartUnattended() {
  for (QTreeWidgetItem* item : {m_hFirstItem, m_hSecondItem}) {
    if (item != nullptr) item->setCheckState(0, Qt::Checked);
  }
  OnDownloadButton();
}

void COvlupdateDlg::DrainRun() {
  m_run->Channel().Drain();
}

void COvlupdateDlg::ShowDescription(bool shown) {
  for (QWidget* widget : {static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_versionLine),
                          static_cast<QWidget*>(m_comment)}) {
    widget->setVisible(shown);
  }
  for (QWidget* widget : {static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_status),
                          static_cast<QWidget*>(m_server)}) {
    widget->setVisible(!shown);
  }
}

// RunView

void COvlupdateDlg::SetButtonCaption(const std::string& caption) {
  m_download->setText(FromCp1252(caption));
  if (m_setup.unattended && caption == kCaptionFinish) {
    QTimer::singleShot(0, this, &COvlupdateDlg::OnDownloadButton);
  }
}

void COvlupdateDlg::ShowProgressArea(const std::string& serverLabel) {
  m_runFailed = false;
  ShowDescription(false);
  m_server->setText(FromCp1252(serverLabel));
  repaint();
}

void COvlupdateDlg::SetStatusText(const std::string& text) {
  m_status->setText(FromCp1252(text));
}

void COvlupdateDlg::SetProgressRange(int low, int high) {
  // An empty range would make the bar a busy indicator; a batch of one file shows an empty bar instead.
  m_progress->setRange(low, high > low ? high : low + 1);
}

void COvlupdateDlg::SetProgressPos(int pos) {
  m_progress->setValue(pos);
}

void COvlupdateDlg::ShowError(const std::string& text) {
  const auto box = MakeErrorBox(this, FromCp1252(text), m_setup);
  box->exec();
  // Nobody is there to try again: an unattended run ends with its failure.
  if (m_setup.unattended && m_runFailed && isVisible()) {
    m_end = DialogEnd::Failed;
    done(QDialog::Rejected);
  }
}

bool COvlupdateDlg::AskYesNo(const std::string& caption, const std::string& text) {
  if (m_setup.unattended) return true;
  const auto box = MakeYesNoBox(this, FromCp1252(caption), FromCp1252(text), QMessageBox::Question);
  return AskYesNoBox(*box);
}

void COvlupdateDlg::ShowNotice(Notice notice) {
  RunNoticeDialog(notice, m_setup, this);
}

void COvlupdateDlg::ResetSelectionView() {
  m_download->setText(FromCp1252(kCaptionDownload));
  ShowDescription(true);
  for (QTreeWidgetItem* item : {m_hFirstItem, m_hSecondItem}) {
    if (item != nullptr) item->setCheckState(0, Qt::Unchecked);
  }
  UpdateCount();
  m_versionLine->clear();
  m_comment->clear();
  m_runFailed = true;
}

void COvlupdateDlg::EndDialog(bool finished) {
  m_end = finished ? DialogEnd::Finished : DialogEnd::Cancelled;
  done(finished ? QDialog::Accepted : QDialog::Rejected);
}

void COvlupdateDlg::RunBlocking(const std::function<void()>& step) {
  // The step runs on a thread of its own while this thread keeps painting; input waits until it is done.
  m_blocking = true;
  QEventLoop loop;
  std::thread worker([&step, &loop] {
    step();
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  worker.join();
  m_blocking = false;
  if (m_closeRequested) {
    m_closeRequested = false;
    // After the handler that ran the step has returned: the run must not end under its own feet.
    QTimer::singleShot(0, this, &COvlupdateDlg::reject);
  }
}

}  // namespace ovl
