// What a person does with the dialogs, done from another thread (or process) by window messages: find a
// dialog by its caption, read its controls, tick the tree's check boxes, press buttons.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ovl::test {

inline constexpr std::chrono::milliseconds kDialogWait{20000};

// Waits until `condition` holds, looking again every few milliseconds; false when `limit` passed first.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kDialogWait);

// The top-level dialog with this caption (Windows-1252, as the catalogue gives it), once it shows.
HWND WaitForDialog(const std::string& caption, std::chrono::milliseconds limit = kDialogWait);
// Waits until the dialog is gone.
bool WaitUntilClosed(HWND dialog, std::chrono::milliseconds limit = kDialogWait);

// A control's text, as UTF-16 and as the catalogue's Windows-1252.
std::wstring WideText(HWND control);
std::string Text(HWND dialog, int id);
bool Visible(HWND dialog, int id);
bool Enabled(HWND dialog, int id);

// Presses a button as a click does: the dialog hears BN_CLICKED from it.
void Press(HWND dialog, int id);

// The tree's items in order, and their check marks.
std::vector<HTREEITEM> TreeItems(HWND tree);
bool Ticked(HWND tree, HTREEITEM item);
std::string ItemText(HWND tree, HTREEITEM item);
// A mouse click on the item's check box, where the tree's hit test puts it: false when none is found there.
bool ClickCheckBox(HWND tree, HTREEITEM item);

// The size of the dialog's client area, in its own dialog units.
SIZE ClientSizeInDialogUnits(HWND dialog);

}  // namespace ovl::test
