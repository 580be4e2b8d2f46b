// The update dialog: the available updates as a tree with check boxes, the notes of the selected one, and
// the update run with its progress in place of the notes.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/front_end.h"
#include "engine/update_run.h"
#include "ui/update_dialog_state.h"
#include "ui/win32/look.h"
#include "ui/win32/message_dialog.h"

namespace ovl::win32 {

class UpdateWindow : public RunObserver {
 public:
  // `unattended`: every item is ticked and the run started at once, every question answered yes, and a
  // completed run ends as "Terminer".
  UpdateWindow(const RunInputs& inputs, const Look& look, bool unattended);
  ~UpdateWindow() override;
  UpdateWindow(const UpdateWindow&) = delete;
  UpdateWindow& operator=(const UpdateWindow&) = delete;

  // Shows the dialog until it ends; the run goes with it.
  DialogEnd Run();

  // RunObserver: the run's calls, on the dialog's thread.
  void OnPhase(RunPhase phase) override;
  void OnProgress(const Progress& progress) override;
  void OnStep(RunStep step) override;
  void OnError(const RunError& error, Seen seen) override;
  void Ask(Question question, Answer answer) override;
  void ShowNotice(Notice notice) override;

 private:
  // A message waiting to be shown: the run's calls return at once, the message opens from the dialog's own
  // loop next.
  struct PendingMessage {
    Message message;
    std::function<void(bool yes)> then;
    bool question = false;
    bool notice = false;
    Notice which = Notice::NothingSelected;
  };

  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Initialise();
  void InsertItems();
  void OnDownloadButton();
  void OnCancel();
  void OnTreeNotify(const NMHDR& header);
  void RunQueuedCalls();
  void ShowSelectedDescription();
  void ShowNotesScrollBar();
  void UpdateCount();
  Selection CheckedItems() const;
  void ShowRunView();
  void ShowDescription(bool shown);
  void ShowRunNote(const std::string& text);
  void ResetSelectionView();
  void ShowAbout();
  void Queue(PendingMessage pending);
  void ShowPendingMessages();
  // Ends the dialog as the state says.
  void End();
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  const RunInputs inputs_;
  const Look& look_;
  const bool unattended_;
  HWND window_ = nullptr;
  std::vector<std::pair<HTREEITEM, ovl::Item>> items_;
  std::vector<bool> checked_;  // as last counted, to show the notes of an item as it is ticked
  std::deque<PendingMessage> pending_;
  bool showingMessage_ = false;
  HWND question_ = nullptr;  // the question open, if any

  UpdateDialogState state_;
  bool ended_ = false;  // the dialog is closing

  // The run's calls, queued by its thread and run here in order.
  std::mutex callsMutex_;
  std::deque<std::function<void()>> calls_;
  // Declared last: it goes first, its thread ended while the dialog's state still exists.
  std::unique_ptr<UpdateRun> run_;
};

// Window messages of the update dialog, for the run and for the tests that drive it.
inline constexpr UINT kRunCallsMessage = WM_APP + 1;  // the run queued calls
inline constexpr UINT kPendingMessage = WM_APP + 2;   // a message waits to be shown
inline constexpr UINT kCountMessage = WM_APP + 3;     // a check mark may have changed
inline constexpr UINT kStartUnattendedMessage = WM_APP + 4;

}  // namespace ovl::win32
