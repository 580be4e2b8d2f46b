#include "ui/win32/checking_window.h"

#include <commctrl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ui/texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/dialog_frame.h"

namespace ovl::win32 {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT kServerMessage = WM_APP + 10;  // the check asks another server
constexpr UINT kDoneMessage = WM_APP + 11;    // the check is over

struct CheckState {
  const Look* look = nullptr;
  std::shared_ptr<CheckStop> stop = std::make_shared<CheckStop>();
  std::mutex mutex;
  std::string server;  // the server asked now, written by the check's thread
  // Touched by the window's thread alone: the worker posts kDoneMessage instead of setting it, so
  // it needs no lock.
  bool done = false;
};

INT_PTR CALLBACK CheckingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<CheckState*>(GetWindowLongPtrW(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      // The program's caption: a second copy brings this window to the front as it does the update dialog.
      SetText(window, texts::kUpdateCaption);
      SetItemText(window, OVL_CHECKING_TEXT, texts::kLookingForUpdates);
      SetItemText(window, IDCANCEL, texts::kStopButton);
      SetProgramIcon(window);
      reinterpret_cast<CheckState*>(lParam)->look->Dress(window);
      SendDlgItemMessageW(window, OVL_CHECKING_BAR, PBM_SETMARQUEE, TRUE, 30);
      return TRUE;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        KillTimer(window, kShowTimer);
        CentreTopmost(window);
      }
      return TRUE;
    case kServerMessage: {
      std::lock_guard lock(state->mutex);
      SetItemText(window, OVL_CHECKING_SERVER, texts::ServerLabel(state->server));
      return TRUE;
    }
    case kDoneMessage:
      state->done = true;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && !state->stop->Stopped()) {
        state->stop->Stop();
        EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
      }
      return TRUE;
  }
  if (state != nullptr) {
    if (const auto answer = state->look->Answer(window, message, wParam, lParam)) return *answer;
  }
  return FALSE;
}

}  // namespace

ServerChoice RunCheckInWindow(const UpdateCheck& check, const Look& look,
                              std::chrono::milliseconds shownAfter) {
  CheckState state;
  state.look = &look;
  const HWND window = CreateDialogParamW(Resources(), MAKEINTRESOURCEW(OVL_CHECKING_WINDOW), nullptr,
                                         CheckingProcedure, reinterpret_cast<LPARAM>(&state));
  // Without a window the check still runs, on this thread and with default hooks.
  if (window == nullptr) return check({});
  SetTimer(window, kShowTimer, static_cast<UINT>(shownAfter.count()), nullptr);

  std::optional<ServerChoice> choice;
  std::thread worker([&] {
    CheckHooks hooks;
    hooks.stop = state.stop;
    hooks.onAsking = [&](const std::string& serverUrl) {
      {
        std::lock_guard lock(state.mutex);
        state.server = serverUrl;
      }
      // Posted, not sent, so the check does not wait for the window's thread, which takes the same
      // mutex to read the address.
      PostMessageW(window, kServerMessage, 0, 0);
    };
    choice = check(hooks);
    PostMessageW(window, kDoneMessage, 0, 0);
  });
  MSG message{};
  BOOL got = TRUE;
  while (!state.done && (got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // A WM_QUIT ends the wait too: the check is stopped, its end awaited, and the quit left for the next loop.
  if (!state.done) state.stop->Stop();
  if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
  // The worker holds references to `state`, `choice` and `window`, so it must have ended before
  // the window is destroyed, the result is read or these locals go out of scope.
  worker.join();
  DestroyWindow(window);
  return *choice;
}

}  // namespace ovl::win32
