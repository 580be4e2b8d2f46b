#include "ui/win32/about_box.h"

#include "ui/texts.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/dialog_frame.h"

namespace ovl::win32 {
namespace {

INT_PTR CALLBACK AboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* look = reinterpret_cast<const Look*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetText(dialog, texts::kAboutCaption);
      SetItemText(dialog, OVL_ABOUT_TITLE, texts::AboutTitle());
      SetItemText(dialog, OVL_ABOUT_EDITION, texts::kAboutEditionWindows);
      FitStaticText(dialog, OVL_ABOUT_TITLE, false);
      reinterpret_cast<const Look*>(lParam)->Dress(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  if (look != nullptr) {
    if (const auto answer = look->Answer(dialog, message, wParam, lParam)) return *answer;
  }
  return FALSE;
}

}  // namespace

void RunAboutBox(HWND owner, const Look& look) {
  RunTemplate(OVL_ABOUT_BOX, owner, AboutProcedure, const_cast<Look*>(&look));
}

}  // namespace ovl::win32
