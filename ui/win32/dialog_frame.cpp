/*
 * Fills, measures, places and opens the dialogs made from the program's templates. RunTemplate
 * hands a state pointer to the dialog procedure, which puts catalogue text into the controls
 * through Wide and the setters built on it. FitStaticText reads the text back from the control, so
 * the text has to be set first. It grows the dialog from a fixed top left corner, so CentreTopmost
 * belongs after it.
 */
#include "ui/win32/dialog_frame.h"

#include <algorithm>

#include "base/wide_names.h"
#include "ui/texts.h"
#include "ui/win32/control_ids.h"

namespace ovl::win32 {

std::wstring Wide(std::string_view cp1252) {
  return WideName(cp1252);
}

// A line feed gets a carriage return unless one already stands before it: "a\nb" becomes "a\r\nb",
// and "a\r\nb" stays as it is.
std::wstring WideLines(std::string_view cp1252) {
  std::wstring wide;
  for (const wchar_t c : Wide(cp1252)) {
    if (c == L'\n' && (wide.empty() || wide.back() != L'\r')) wide += L'\r';
    wide += c;
  }
  return wide;
}

void SetText(HWND window, std::string_view cp1252) {
  SetWindowTextW(window, Wide(cp1252).c_str());
}

void SetItemText(HWND dialog, int id, std::string_view cp1252) {
  SetText(GetDlgItem(dialog, id), cp1252);
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  // The extra character made room for the terminating null; resizing to the count really copied
  // drops it again.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void CentreTopmost(HWND dialog) {
  RECT frame{};
  GetWindowRect(dialog, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(dialog, HWND_TOPMOST, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_SHOWWINDOW);
}

// LR_SHARED leaves the icon with the system, so callers must not destroy it.
HICON ProgramIcon(int size) {
  return static_cast<HICON>(
      LoadImageW(Resources(), MAKEINTRESOURCEW(OVL_PROGRAM_ICON), IMAGE_ICON, size, size, LR_SHARED));
}

void SetProgramIcon(HWND dialog) {
  SendMessageW(dialog, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXICON))));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXSMICON))));
}

void AddAboutEntry(HWND dialog) {
  // FALSE gives this window's own copy of the menu to change; a second call for the same dialog
  // would append the entry twice.
  const HMENU menu = GetSystemMenu(dialog, FALSE);
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, OVL_ABOUT_COMMAND, Wide(texts::kAboutMenuEntry).c_str());
}

SIZE FitStaticText(HWND dialog, int id, bool wrap) {
  const HWND control = GetDlgItem(dialog, id);
  RECT box{};
  GetWindowRect(control, &box);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
  const std::wstring text = TextOf(control);
  const HDC dc = GetDC(control);
  // Measured in the control's own font: a fresh DC holds the system font, whose sizes would not
  // match.
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  // With `wrap` the box's width is kept and the height follows from the broken lines; without it
  // the longest line sets the width.
  RECT needed{0, 0, wrap ? box.right - box.left : 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  // Growth only, no shrinking: a 200 by 30 box whose text needs 180 by 75 grows by 0 and 45.
  const SIZE grow{std::max(0L, needed.right - (box.right - box.left)),
                  std::max(0L, needed.bottom - (box.bottom - box.top))};
  if (grow.cx == 0 && grow.cy == 0) return grow;
  SetWindowPos(control, nullptr, 0, 0, box.right - box.left + grow.cx, box.bottom - box.top + grow.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The controls below the text go down by its growth; those beside it stay, and the dialog widens.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == control) continue;
    RECT other{};
    GetWindowRect(child, &other);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&other), 2);
    const int dy = other.top >= box.bottom ? grow.cy : 0;
    // Half of the widening keeps a centred button centred: growth of 40 by 30 moves it 20 right
    // and 30 down.
    const int dx = other.top >= box.bottom ? grow.cx / 2 : 0;
    if (dx != 0 || dy != 0)
      SetWindowPos(child, nullptr, other.left + dx, other.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame{};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + grow.cx, frame.bottom - frame.top + grow.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return grow;
}

// Returns once the dialog has ended, so `state` may live on the caller's stack; the result is the
// value given to EndDialog.
INT_PTR RunTemplate(int templateId, HWND owner, DLGPROC procedure, void* state) {
  return DialogBoxParamW(Resources(), MAKEINTRESOURCEW(templateId), owner, procedure,
                         reinterpret_cast<LPARAM>(state));
}

HINSTANCE Resources() {
  return GetModuleHandleW(nullptr);
}

}  // namespace ovl::win32
