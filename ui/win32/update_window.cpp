#include "ui/win32/update_window.h"

#include <algorithm>

#include "ui/progress_share.h"
#include "ui/texts.h"
#include "ui/win32/about_box.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/dialog_frame.h"

namespace ovl::win32 {
namespace {

constexpr int kRunControls[] = {OVL_PROGRESS, OVL_STATUS, OVL_SERVER, OVL_RUN_LINE, OVL_FILE_LINE};
constexpr int kDescriptionControls[] = {OVL_DESCRIPTION, OVL_VERSION_LINE, OVL_NOTES};

bool IsChecked(HWND tree, HTREEITEM item) {
  return TreeView_GetCheckState(tree, item) == 1;
}

}  // namespace

UpdateWindow::UpdateWindow(const RunInputs& inputs, const Look& look, bool unattended)
    : inputs_(inputs), look_(look), unattended_(unattended), state_(unattended) {}

UpdateWindow::~UpdateWindow() = default;

DialogEnd UpdateWindow::Run() {
  RunTemplate(OVL_UPDATE_DIALOG, nullptr, &UpdateWindow::Procedure, this);
  {
    // The dialog is gone: what the run still queues is for nobody.
    std::lock_guard lock(callsMutex_);
    window_ = nullptr;
    calls_.clear();
  }
  // The run ends with the dialog: its transfer stops and nothing of it reaches the dialog any more.
  run_.reset();
  return state_.End();
}

INT_PTR CALLBACK UpdateWindow::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<UpdateWindow*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    self->window_ = dialog;
    self->Initialise();
    // The focus is placed: in the tree, so that Space ticks.
    return FALSE;
  }
  auto* self = reinterpret_cast<UpdateWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self == nullptr ? FALSE : self->Handle(message, wParam, lParam);
}

void UpdateWindow::Initialise() {
  SetText(window_, texts::kUpdateCaption);
  SetItemText(window_, OVL_INSTRUCTION, texts::kInstruction);
  SetItemText(window_, OVL_DESCRIPTION, texts::kDescription);
  SetItemText(window_, OVL_DOWNLOAD, texts::kDownloadButton);
  SetItemText(window_, IDCANCEL, texts::kCancelButton);
  SetItemText(window_, OVL_STATUS, texts::kFirstStatus);
  SetItemText(window_, OVL_TREE_NAME, texts::kTreeName);
  SetItemText(window_, OVL_NOTES_NAME, texts::kNotesName);
  SetItemText(window_, OVL_PROGRESS_NAME, texts::kProgressName);
  // The tree and the bar show no text of their own: theirs is their name, for the screen readers that take a
  // control's name from its text rather than from the label before it.
  SetItemText(window_, OVL_TREE, texts::kTreeName);
  SetItemText(window_, OVL_PROGRESS, texts::kProgressName);
  SendMessageW(Item(OVL_PROGRESS), PBM_SETRANGE32, 0, kProgressScale);
  AddAboutEntry(window_);
  SetProgramIcon(window_);
  look_.Dress(window_);
  InsertItems();
  // Ready to be read and answered from the keyboard: the first item's notes in sight, the focus in the tree
  // and a lone item already ticked, so that a first Enter starts it.
  if (items_.size() == 1) TreeView_SetCheckState(Item(OVL_TREE), items_.front().first, TRUE);
  if (!items_.empty()) TreeView_SelectItem(Item(OVL_TREE), items_.front().first);
  UpdateCount();
  ShowSelectedDescription();
  CentreTopmost(window_);
  SetFocus(Item(OVL_TREE));

  // The run's calls come from its thread: queued here, the dialog woken by a message, run in order by the
  // dialog's own loop.
  run_ = std::make_unique<UpdateRun>(inputs_, *this, [this](std::function<void()> call) {
    std::lock_guard lock(callsMutex_);
    if (window_ == nullptr) return;
    calls_.push_back(std::move(call));
    PostMessageW(window_, kRunCallsMessage, 0, 0);
  });
  if (state_.StartsByItself()) PostMessageW(window_, kStartUnattendedMessage, 0, 0);
}

void UpdateWindow::InsertItems() {
  const HWND tree = Item(OVL_TREE);
  // The check boxes' images are made when the style is set on a tree that exists (as the control's own
  // documentation asks), not from the template.
  const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
  SetWindowLongPtrW(tree, GWL_STYLE, style & ~static_cast<LONG_PTR>(TVS_CHECKBOXES));
  SetWindowLongPtrW(tree, GWL_STYLE, style | TVS_CHECKBOXES);
  for (const ovl::Item item : inputs_.OfferedItems()) {
    std::wstring text = Wide(texts::ItemText(item, inputs_.RecordOf(item)));
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = text.data();
    const auto handle = reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // The check box shows once the item has its state image.
    TreeView_SetCheckState(tree, handle, FALSE);
    items_.emplace_back(handle, item);
  }
  checked_.assign(items_.size(), false);
}

INT_PTR UpdateWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const auto answer = look_.Answer(window_, message, wParam, lParam)) return *answer;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == OVL_DOWNLOAD && HIWORD(wParam) == BN_CLICKED) {
        OnDownloadButton();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (header.idFrom == OVL_TREE) OnTreeNotify(header);
      return FALSE;
    }
    case kRunCallsMessage:
      RunQueuedCalls();
      return TRUE;
    case kPendingMessage:
      ShowPendingMessages();
      return TRUE;
    case kCountMessage:
      UpdateCount();
      return TRUE;
    case kStartUnattendedMessage:
      for (const auto& entry : items_) TreeView_SetCheckState(Item(OVL_TREE), entry.first, TRUE);
      UpdateCount();
      OnDownloadButton();
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == OVL_ABOUT_COMMAND) {
        ShowAbout();
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
      // F1, the help key: the about box.
      ShowAbout();
      return TRUE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlID != OVL_SIDE_PICTURE_BOX) return FALSE;
      look_.DrawSidePicture(item);
      return TRUE;
    }
    case WM_DPICHANGED:
      InvalidateRect(Item(OVL_SIDE_PICTURE_BOX), nullptr, TRUE);
      return FALSE;
  }
  return FALSE;
}

void UpdateWindow::OnTreeNotify(const NMHDR& header) {
  switch (header.code) {
    case TVN_SELCHANGEDW:
      ShowSelectedDescription();
      break;
    case NM_CLICK:
    case TVN_KEYDOWN:
      // The tree changes the check mark after telling of the click or the key: counted once it has.
      PostMessageW(window_, kCountMessage, 0, 0);
      break;
  }
}

void UpdateWindow::RunQueuedCalls() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard lock(callsMutex_);
    calls.swap(calls_);
  }
  for (auto& call : calls) {
    if (run_) call();
  }
}

Selection UpdateWindow::CheckedItems() const {
  Selection selection;
  for (const auto& [handle, item] : items_) {
    if (IsChecked(Item(OVL_TREE), handle))
      (item == ovl::Item::Software ? selection.software : selection.radioList) = true;
  }
  return selection;
}

void UpdateWindow::UpdateCount() {
  const HWND tree = Item(OVL_TREE);
  long count = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const bool checked = IsChecked(tree, items_[i].first);
    count += checked ? 1 : 0;
    // An item just ticked shows its notes.
    if (checked && !checked_[i] && IsWindowEnabled(tree)) TreeView_SelectItem(tree, items_[i].first);
    checked_[i] = checked;
  }
  SetItemText(window_, OVL_COUNT, std::to_string(count));
  SetItemText(window_, OVL_COUNT_LABEL, count > 1 ? texts::kManySelected : texts::kOneSelected);
}

void UpdateWindow::ShowSelectedDescription() {
  const HTREEITEM selected = TreeView_GetSelection(Item(OVL_TREE));
  for (const auto& [handle, item] : items_) {
    if (handle != selected) continue;
    const VersionRecord& record = inputs_.RecordOf(item);
    SetItemText(window_, OVL_VERSION_LINE, texts::VersionLine(record));
    SetWindowTextW(Item(OVL_NOTES), WideLines(texts::DisplayComment(record.comment)).c_str());
    ShowNotesScrollBar();
  }
}

void UpdateWindow::ShowNotesScrollBar() {
  // Release notes longer than the box scroll; shorter ones show no scroll bar.
  const HWND notes = Item(OVL_NOTES);
  ShowScrollBar(notes, SB_VERT, FALSE);
  RECT box{};
  SendMessageW(notes, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&box));
  const HDC dc = GetDC(notes);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(notes, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(notes, dc);
  const auto lines = static_cast<long>(SendMessageW(notes, EM_GETLINECOUNT, 0, 0));
  ShowScrollBar(notes, SB_VERT, lines * metrics.tmHeight > box.bottom - box.top);
}

void UpdateWindow::OnDownloadButton() {
  if (!run_) return;
  const Selection ticked = CheckedItems();
  switch (state_.OnDownloadClick(ticked)) {
    case UpdateDialogState::Click::Nothing:
      return;
    case UpdateDialogState::Click::Finish:
      End();
      return;
    case UpdateDialogState::Click::Run:
      // The count catches up with a tick whose notice is still queued.
      UpdateCount();
      ShowRunView();
      run_->Start(ticked);
      return;
    case UpdateDialogState::Click::NothingTicked:
      UpdateCount();
      run_->Start(ticked);
      return;
  }
}

void UpdateWindow::OnCancel() {
  if (state_.OnClose()) End();
}

void UpdateWindow::End() {
  ended_ = true;
  if (question_ != nullptr) EndDialog(question_, IDNO);
  EndDialog(window_, state_.End() == DialogEnd::Finished ? IDOK : IDCANCEL);
}

void UpdateWindow::ShowAbout() {
  RunAboutBox(window_, look_);
}

void UpdateWindow::ShowDescription(bool shown) {
  for (const int id : kDescriptionControls) ShowWindow(Item(id), shown ? SW_SHOW : SW_HIDE);
  for (const int id : kRunControls) ShowWindow(Item(id), shown ? SW_HIDE : SW_SHOW);
}

void UpdateWindow::ShowRunNote(const std::string& text) {
  SetItemText(window_, OVL_RUN_NOTE, text);
  ShowWindow(Item(OVL_RUN_NOTE), text.empty() ? SW_HIDE : SW_SHOW);
  ShowWindow(Item(OVL_INSTRUCTION), text.empty() ? SW_SHOW : SW_HIDE);
}

void UpdateWindow::ShowRunView() {
  SetItemText(window_, OVL_DOWNLOAD, texts::kWaitButton);
  // The choice is made: ticking or unticking now would not change what this run fetches.
  EnableWindow(Item(OVL_TREE), FALSE);
  SendMessageW(Item(OVL_PROGRESS), PBM_SETPOS, 0, 0);
  SetItemText(window_, OVL_STATUS, texts::kFirstStatus);
  SetItemText(window_, OVL_FILE_LINE, "");
  SetItemText(window_, OVL_RUN_LINE, "");
  SetItemText(window_, OVL_SERVER, texts::ServerLabel(inputs_.offer.serverUrl));
  ShowRunNote({});
  ShowDescription(false);
}

void UpdateWindow::ResetSelectionView() {
  SetItemText(window_, OVL_DOWNLOAD, texts::kDownloadButton);
  EnableWindow(Item(OVL_TREE), TRUE);
  ShowRunNote({});
  ShowDescription(true);
  for (const auto& entry : items_) TreeView_SetCheckState(Item(OVL_TREE), entry.first, FALSE);
  UpdateCount();
  SetItemText(window_, OVL_VERSION_LINE, "");
  SetWindowTextW(Item(OVL_NOTES), L"");
}

// RunObserver

void UpdateWindow::OnPhase(RunPhase phase) {
  const UpdateDialogState::PhaseTurn turn = state_.OnPhase(phase);
  if (turn.runOver) {
    EnableWindow(Item(IDCANCEL), state_.CancelEnabled());
    // A question still open belongs to a run that is over: its answer would change nothing.
    if (question_ != nullptr) EndDialog(question_, IDNO);
    if (turn.closeAgain) PostMessageW(window_, WM_COMMAND, IDCANCEL, 0);
  }
  switch (phase) {
    case RunPhase::Running:
      ShowRunView();
      break;
    case RunPhase::Finished:
      SetItemText(window_, OVL_STATUS, texts::kFinished);
      SetItemText(window_, OVL_FILE_LINE, "");
      // The tree is locked from the start of a run: its ticks are what the run fetched and installed.
      ShowRunNote(texts::InstalledSummary(InstalledItems(inputs_, CheckedItems())));
      SetItemText(window_, OVL_DOWNLOAD, texts::kFinishButton);
      // "Terminer" is the ending Enter gives, whichever button had the focus.
      SendMessageW(window_, DM_SETDEFID, OVL_DOWNLOAD, 0);
      SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(OVL_DOWNLOAD)), TRUE);
      if (turn.pressFinish) PostMessageW(window_, WM_COMMAND, MAKEWPARAM(OVL_DOWNLOAD, BN_CLICKED), 0);
      break;
    case RunPhase::Failed: {
      ResetSelectionView();
      PendingMessage failed;
      failed.message = {texts::kErrorCaption, texts::kRunFailed, MessageIcon::Warning, false};
      failed.then = [this](bool) {
        if (state_.OnFailureSeen()) End();
      };
      Queue(std::move(failed));
      break;
    }
    case RunPhase::Choosing:
      break;
  }
}

void UpdateWindow::OnProgress(const Progress& progress) {
  SendMessageW(Item(OVL_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(ProgressShare(progress)), 0);
  SetItemText(window_, OVL_STATUS, texts::ProgressText(progress));
  if (progress.runTotalBytes > 0) SetItemText(window_, OVL_RUN_LINE, texts::RunProgressLine(progress));
  SetItemText(window_, OVL_FILE_LINE, progress.fileName.empty() ? "" : texts::FileLine(progress.fileName));
}

void UpdateWindow::OnStep(RunStep step) {
  // The install step has begun: it runs to its end, Annuler included.
  state_.OnInstallStep();
  EnableWindow(Item(IDCANCEL), state_.CancelEnabled());
  SetItemText(window_, OVL_STATUS, texts::StepText(step));
  SetItemText(window_, OVL_FILE_LINE, "");
  // The warning is read while the main program closes and the page is rebuilt: it stays in sight, whole.
  if (step == RunStep::ClosingMainProgram) ShowRunNote(texts::StepText(step));
}

void UpdateWindow::OnError(const RunError& error, Seen seen) {
  PendingMessage pending;
  pending.message = {texts::kErrorCaption, texts::ErrorText(error), MessageIcon::Warning, false};
  pending.then = [seen = std::move(seen)](bool) { seen(); };
  Queue(std::move(pending));
}

void UpdateWindow::Ask(Question question, Answer answer) {
  if (state_.AnswersForTheUser()) {
    answer(true);
    return;
  }
  // Adding the new stations to the personal list is what the question proposes and what most people want;
  // "Non" loses nothing that cannot be done by hand later, so Enter answers "Oui".
  PendingMessage pending;
  pending.message = {texts::QuestionCaption(question), texts::QuestionText(question), MessageIcon::Question,
                     true};
  pending.question = true;
  pending.then = [answer = std::move(answer)](bool yes) { answer(yes); };
  Queue(std::move(pending));
}

void UpdateWindow::ShowNotice(Notice notice) {
  PendingMessage pending;
  pending.notice = true;
  pending.which = notice;
  Queue(std::move(pending));
}

void UpdateWindow::Queue(PendingMessage pending) {
  pending_.push_back(std::move(pending));
  PostMessageW(window_, kPendingMessage, 0, 0);
}

void UpdateWindow::ShowPendingMessages() {
  // One at a time, in order: the next waits until the one in sight is closed.
  if (showingMessage_) return;
  showingMessage_ = true;
  while (!pending_.empty()) {
    PendingMessage pending = std::move(pending_.front());
    pending_.pop_front();
    MessageSetup setup{&look_, unattended_, pending.question ? &question_ : nullptr};
    bool yes = true;
    if (pending.notice) {
      ShowNoticeDialog(window_, pending.which, setup);
    } else {
      yes = ShowMessage(window_, pending.message, setup);
    }
    if (pending.then) pending.then(yes);
    if (ended_) break;
  }
  showingMessage_ = false;
}

}  // namespace ovl::win32
