// The update selection dialog: the available updates as a tree with check boxes, the description of the
// selected one, and the update run with its progress in place of the description.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "app/shared_state.h"
#include "engine/front_end.h"
#include "engine/update_run.h"
#include "ui/qt/dialog_frame.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ovl {

inline constexpr const char* kUpdateDialogCaption = "Mise \xE0 jour Ondaleo";
inline constexpr const char* kCancelQuestionCaption = "Attention !";
inline constexpr const char* kCancelQuestion =
    "Attention ! Vous \xEAtes actuellement en train de t\xE9l\xE9"
    "charger une mise \xE0 jour.\n"
    "En quittant maintenant vous risquez de rendre OVL inutilisable.\n\n"
    "Etes vous s\xFBr de vouloir quitter la mise \xE0 jour ?";
inline constexpr const char* kOneSelected =
    "mise \xE0 jour selectionn\xE9"
    "e.";
inline constexpr const char* kManySelected =
    "mises \xE0 jour selectionn\xE9"
    "es.";

class COvlupdateDlg : public QDialog, public RunView {
  Q_OBJECT

 public:
  COvlupdateDlg(SharedState& state, const DialogSetup& setup, QWidget* parent = nullptr);
  ~COvlupdateDlg() override;

  // Finished after "Terminer"; Cancelled when closed otherwise; Failed only when unattended, after a failed
  // run.
  DialogEnd End() const { return m_end; }

  // The controls, for the tests and the pictures of the documentation.
  QTreeWidget* Tree() const { return m_tree; }
  QTreeWidgetItem* FirstItem() const { return m_hFirstItem; }
  QTreeWidgetItem* SecondItem() const { return m_hSecondItem; }
  QPushButton* DownloadButton() const { return m_download; }
  QPushButton* CancelButton() const { return m_cancel; }
  QLabel* CountText() const { return m_count; }
  QLabel* CountLabel() const { return m_countLabel; }
  QGroupBox* DescriptionBox() const { return m_description; }
  QLabel* VersionLine() const { return m_versionLine; }
  QLabel* Comment() const { return m_comment; }
  QLabel* StatusLine() const { return m_status; }
  QLabel* ServerLabel() const { return m_server; }
  QProgressBar* ProgressBar() const { return m_progress; }
  const UpdateRun& Run() const { return *m_run; }

  // RunView
  void SetButtonCaption(const std::string& caption) override;
  void ShowProgressArea(const std::string& serverLabel) override;
  void SetStatusText(const std::string& text) override;
  void SetProgressRange(int low, int high) override;
  void SetProgressPos(int pos) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ShowNotice(Notice notice) override;
  void ResetSelectionView() override;
  void EndDialog(bool finished) override;
  void RunBlocking(const std::function<void()>& step) override;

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

 private:
  void BuildControls();
  void InsertItems();
  void OnTreeSelChanged();
  void UpdateCount();
  void ShowDescription(bool shown);
  void DrainRun();
  void StartUnattended();

  SharedState& m_state;
  DialogSetup m_setup;

  QLabel* m_picture = nullptr;
  QLabel* m_instruction = nullptr;
  QTreeWidget* m_tree = nullptr;
  QTreeWidgetItem* m_hFirstItem = nullptr;
  QTreeWidgetItem* m_hSecondItem = nullptr;
  QGroupBox* m_description = nullptr;
  QLabel* m_versionLine = nullptr;
  QLabel* m_comment = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_server = nullptr;
  QProgressBar* m_progress = nullptr;
  QLabel* m_count = nullptr;
  QLabel* m_countLabel = nullptr;
  QPushButton* m_download = nullptr;
  QPushButton* m_cancel = nullptr;

  DialogEnd m_end = DialogEnd::Cancelled;
  bool m_blocking = false;        // a long step runs: input waits
  bool m_closeRequested = false;  // the dialog was asked to close meanwhile
  bool m_runFailed = false;       // the selection view came back after a failure
  bool m_shown = false;
  // Declared last: it goes first, closing its channel while the controls still exist.
  std::unique_ptr<UpdateRun> m_run;
};

}  // namespace ovl
