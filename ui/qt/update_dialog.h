// The update selection dialog: the available updates as a tree with check boxes, the description of the
// selected one, and the update run with its progress in place of the description.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/front_end.h"
#include "engine/update_run.h"
#include "ui/qt/dialog_frame.h"
#include "ui/update_dialog_state.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ovl {

class DialogUnits;

class UpdateDialog : public QDialog, public RunObserver {
  Q_OBJECT

 public:
  UpdateDialog(const RunInputs& inputs, const DialogSetup& setup, QWidget* parent = nullptr);
  ~UpdateDialog() override;

  // Finished after "Terminer"; Completed when closed otherwise after "Terminé."; Cancelled when closed
  // before; Failed only when unattended, after a failed run.
  DialogEnd End() const { return state_.End(); }

  // The controls, for the tests and the pictures of the documentation.
  QTreeWidget* Tree() const { return tree_; }
  QTreeWidgetItem* FirstItem() const { return items_.empty() ? nullptr : items_[0].first; }
  QTreeWidgetItem* SecondItem() const { return items_.size() < 2 ? nullptr : items_[1].first; }
  QPushButton* DownloadButton() const { return download_; }
  QPushButton* CancelButton() const { return cancel_; }
  QLabel* CountText() const { return count_; }
  QLabel* CountLabel() const { return countLabel_; }
  QGroupBox* DescriptionBox() const { return description_; }
  // The version line and the comment scroll together inside the description box.
  QScrollArea* DescriptionArea() const { return descriptionArea_; }
  QLabel* VersionLine() const { return versionLine_; }
  QLabel* Comment() const { return comment_; }
  QLabel* StatusLine() const { return status_; }
  QLabel* ServerLabel() const { return server_; }
  QProgressBar* ProgressBar() const { return progress_; }
  // The file being fetched, under the bar.
  QLabel* FileLine() const { return fileLine_; }
  // The whole update under the bar: sizes, speed, time left.
  QLabel* RunLine() const { return runLine_; }
  // In the instruction's place during the install step and after: the closing warning, what was installed.
  QLabel* RunNote() const { return runNote_; }
  QLabel* Instruction() const { return instruction_; }
  QToolButton* AboutButton() const { return about_; }
  // Where the run stands, as its calls have told this dialog so far.
  RunPhase Phase() const { return state_.Phase(); }

  // RunObserver: the run's calls, on this dialog's thread.
  void OnPhase(RunPhase phase) override;
  void OnProgress(const Progress& progress) override;
  void OnStep(RunStep step) override;
  void OnError(const RunError& error, Seen seen) override;
  void Ask(Question question, Answer answer) override;
  void ShowNotice(Notice notice) override;

 public slots:
  void OnDownloadButton();
  void ShowAbout();

 protected:
  // Annuler, Escape and the close box.
  void reject() override;
  void done(int result) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // How a control follows the window beyond its smallest size: the shares of the added width and height by
  // which it moves and grows.
  struct Growth {
    double moveX, moveY, growX, growY;
  };
  struct Anchor {
    QWidget* widget;
    QRect base;  // at the smallest size
    Growth growth;
  };

  void BuildControls();
  void BuildDescription(const DialogUnits& du);
  void InsertItems();
  void ShowSelectedDescription();
  void UpdateCount();
  // The item's name for a screen reader: its line and whether it is ticked.
  void SpeakItem(QTreeWidgetItem* line);
  void ShowDescription(bool shown);
  void ShowFileLine(const std::string& fileName);
  // Empty: the instruction again.
  void ShowRunNote(const std::string& text);
  // The view of a run under way: "Patientez...", the choice fixed, the progress in place of the description.
  void ShowRunView();
  void StartUnattended();
  Selection CheckedItems() const;
  // The selection view back as at the start: button "Télécharger >", description shown and empty, progress
  // hidden, every item unchecked.
  void ResetSelectionView();
  // Shows the error box, window-modal, and calls `then` once it is closed.
  void ShowError(const std::string& text, std::function<void()> then = {});

  DialogSetup setup_;
  const RunInputs inputs_;

  QLabel* picture_ = nullptr;
  QLabel* instruction_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  std::vector<std::pair<QTreeWidgetItem*, Item>> items_;
  QGroupBox* description_ = nullptr;
  QScrollArea* descriptionArea_ = nullptr;
  QLabel* versionLine_ = nullptr;
  QLabel* comment_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* server_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* fileLine_ = nullptr;
  QLabel* runLine_ = nullptr;
  QLabel* runNote_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QPushButton* download_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QToolButton* about_ = nullptr;
  std::vector<Anchor> anchors_;
  QPointer<QMessageBox> question_;  // the question open, if any

  UpdateDialogState state_;
  bool shown_ = false;
  // Declared last: it goes first, its thread ended while the controls still exist. Gone once the dialog has
  // ended.
  std::unique_ptr<UpdateRun> run_;
};

}  // namespace ovl
