// What every dialog of the Windows front end shares: texts from the catalogue, placement, the program's icon,
// controls fitted to their texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ovl::win32 {

// Catalogue text (Windows-1252) as the wide text a control shows; an edit control wants "\r\n" line ends.
std::wstring Wide(std::string_view cp1252);
std::wstring WideLines(std::string_view cp1252);
void SetText(HWND window, std::string_view cp1252);
void SetItemText(HWND dialog, int id, std::string_view cp1252);
std::wstring TextOf(HWND window);

// Centred on the primary screen, above every window that is not topmost, shown.
void CentreTopmost(HWND dialog);
// The program's icon as the window's big and small icons.
void SetProgramIcon(HWND dialog);
HICON ProgramIcon(int size);
// "&A propos de OVLUpdate..." at the end of the system menu, after a separator.
void AddAboutEntry(HWND dialog);

// Makes the static text `id` large enough for its whole text (wrapped to its width when `wrap`), growing the
// dialog by as much; the controls below or right of it move with the growth. Returns the growth in pixels.
SIZE FitStaticText(HWND dialog, int id, bool wrap);

// A modal dialog from one of the templates; `state` reaches the procedure as WM_INITDIALOG's lParam.
INT_PTR RunTemplate(int templateId, HWND owner, DLGPROC procedure, void* state);

// The module that holds the templates and pictures: the program, or a test program that links them in.
HINSTANCE Resources();

}  // namespace ovl::win32
