#include "ui/win32/message_dialog.h"

#include "ui/texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/dialog_frame.h"

namespace ovl::win32 {
namespace {

constexpr UINT_PTR kUnattendedTimer = 1;

struct MessageState {
  const Message* message;
  const MessageSetup* setup;
  bool notice;  // the template gives the layout; otherwise the dialog fits the text
  const std::string* detail = nullptr;
};

// Between the text and its detail, in dialog units.
constexpr int kDetailGap = 6;

// The detail under the text, as wide as the text; the dialog grows by its height and the OK button goes down.
void AddDetail(HWND dialog, const std::string& detail) {
  RECT text{};
  GetWindowRect(GetDlgItem(dialog, OVL_MESSAGE_TEXT), &text);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&text), 2);
  RECT gap{0, 0, 0, kDetailGap};
  MapDialogRect(dialog, &gap);
  const HWND control = CreateWindowExW(
      0, L"Static", Wide(detail).c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, text.left,
      text.bottom + gap.bottom, text.right - text.left, 1, dialog,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(OVL_MESSAGE_DETAIL)), Resources(), nullptr);
  SendMessageW(control, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
  const SIZE grown = FitStaticText(dialog, OVL_MESSAGE_DETAIL, true);
  // FitStaticText moved what lies below the detail's first pixel; the gap is the dialog's to add.
  const HWND ok = GetDlgItem(dialog, IDOK);
  RECT button{};
  GetWindowRect(ok, &button);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
  SetWindowPos(ok, nullptr, button.left, button.top + gap.bottom + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + gap.bottom + 1,
               SWP_NOMOVE | SWP_NOZORDER);
  (void)grown;
}

int TemplateOf(Notice notice) {
  switch (notice) {
    case Notice::NoServerList:
      return OVL_NOTICE_NO_SERVER_LIST;
    case Notice::NothingNew:
      return OVL_NOTICE_NOTHING_NEW;
    case Notice::Unreachable:
      return OVL_NOTICE_UNREACHABLE;
    case Notice::NothingSelected:
      break;
  }
  return OVL_NOTICE_NOTHING_SELECTED;
}

// The system's own message icons (IDI_INFORMATION, IDI_QUESTION, IDI_WARNING), by number for the wide call.
const wchar_t* SystemIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return MAKEINTRESOURCEW(32516);
    case MessageIcon::Question:
      return MAKEINTRESOURCEW(32514);
    case MessageIcon::Warning:
      break;
  }
  return MAKEINTRESOURCEW(32515);
}

void Initialise(HWND dialog, const MessageState& state) {
  const Message& message = *state.message;
  SetText(dialog, message.caption);
  SetItemText(dialog, OVL_MESSAGE_TEXT, message.text);
  SendDlgItemMessageW(dialog, OVL_MESSAGE_ICON, STM_SETICON,
                      reinterpret_cast<WPARAM>(LoadIconW(nullptr, SystemIcon(message.icon))), 0);
  state.setup->look->Dress(dialog);
  if (!state.notice) {
    SetItemText(dialog, IDOK, message.yesNo ? "Oui" : "OK");
    SetItemText(dialog, IDNO, "Non");
    if (!message.yesNo) {
      // The one button in the middle.
      ShowWindow(GetDlgItem(dialog, IDNO), SW_HIDE);
      RECT button{105, 37, 0, 0};
      MapDialogRect(dialog, &button);
      SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, button.left, button.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
    }
  }
  // Every line shows: a text longer than its template's box (the seven lines of the failed connection, a long
  // message of a run) grows the box and the dialog with it.
  FitStaticText(dialog, OVL_MESSAGE_TEXT, !state.notice);
  if (state.detail != nullptr && !state.detail->empty()) AddDetail(dialog, *state.detail);
  // Named by its caption, its text read with it: what a screen reader says of a dialog from its controls.
  CentreTopmost(dialog);
  if (state.setup->open != nullptr) *state.setup->open = dialog;
  if (state.setup->unattended) SetTimer(dialog, kUnattendedTimer, kUnattendedMessageMs, nullptr);
}

INT_PTR CALLBACK MessageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<MessageState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Initialise(dialog, *reinterpret_cast<MessageState*>(lParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kUnattendedTimer) EndDialog(dialog, IDOK);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDNO:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam) == IDOK ? IDOK : IDNO);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (state != nullptr && state->setup->open != nullptr) *state->setup->open = nullptr;
      return FALSE;
  }
  if (state != nullptr) {
    if (const auto answer = state->setup->look->Answer(dialog, message, wParam, lParam)) return *answer;
  }
  return FALSE;
}

}  // namespace

bool ShowMessage(HWND owner, const Message& message, const MessageSetup& setup) {
  MessageState state{&message, &setup, false};
  return RunTemplate(OVL_MESSAGE_BOX, owner, MessageProcedure, &state) == IDOK;
}

void ShowNoticeDialog(HWND owner, Notice notice, const MessageSetup& setup, const std::string& detail) {
  const Message message{texts::NoticeCaption(notice), texts::NoticeText(notice),
                        notice == Notice::NothingNew ? MessageIcon::Information : MessageIcon::Warning,
                        false};
  MessageState state{&message, &setup, true, &detail};
  RunTemplate(TemplateOf(notice), owner, MessageProcedure, &state);
}

}  // namespace ovl::win32
