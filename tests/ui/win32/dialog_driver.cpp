/*
 * Drives dialogs owned by another thread through window messages. Waiting for a dialog to open or
 * close goes through one polling loop, and the handle it yields is what the other helpers take.
 * Reads use sent messages and return with the answer, while presses and clicks are posted and
 * return before the dialog has acted, so a caller must poll for their effect.
 */
#include "tests/ui/win32/dialog_driver.h"

#include <commctrl.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/wide_names.h"

namespace ovl::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The condition is tested before the clock, so it runs at least once and a change during the
    // last sleep still counts.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

HWND WaitForDialog(const std::string& caption, std::chrono::milliseconds limit) {
  const std::wstring wide = WideName(caption);
  HWND found = nullptr;
  WaitUntil(
      [&] {
        found = FindWindowW(L"#32770", wide.c_str());
        return found != nullptr && IsWindowVisible(found);
      },
      limit);
  // After a timeout the handle may still name a hidden window, so visibility is checked again.
  return found != nullptr && IsWindowVisible(found) ? found : nullptr;
}

bool WaitUntilClosed(HWND dialog, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, limit);
}

std::wstring WideText(HWND control) {
  // WM_GETTEXT, which the system carries across threads and processes.
  std::wstring text(static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  // The buffer has room for the terminator, but WM_GETTEXT returns the count without it, so this
  // resize drops it.
  text.resize(static_cast<std::size_t>(
      SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::string Text(HWND dialog, int id) {
  return NarrowName(WideText(GetDlgItem(dialog, id)));
}

bool Visible(HWND dialog, int id) {
  return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

bool Enabled(HWND dialog, int id) {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::vector<HTREEITEM> TreeItems(HWND tree) {
  std::vector<HTREEITEM> items;
  // TVGN_NEXT steps between siblings, so the list holds top-level items and no children.
  for (auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
       item != nullptr; item = reinterpret_cast<HTREEITEM>(
                            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    items.push_back(item);
  }
  return items;
}

bool Ticked(HWND tree, HTREEITEM item) {
  const auto state = static_cast<UINT>(
      SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  // The state image index sits from bit 12 up: 0x2000 gives 2, ticked, and 0x1000 gives 1,
  // unticked.
  return (state >> 12) == 2;
}

std::string ItemText(HWND tree, HTREEITEM item) {
  wchar_t buffer[256] = {};
  TVITEMW data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = buffer;
  data.cchTextMax = 256;
  // The tree writes through this pointer, so the caller must be in the tree's own process.
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  return NarrowName(buffer);
}

bool ClickCheckBox(HWND tree, HTREEITEM item) {
  RECT text{};
  // TVM_GETITEMRECT takes the item in the rectangle it fills.
  std::memcpy(&text, &item, sizeof item);
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) return false;
  const int y = (text.top + text.bottom) / 2;
  // The check box lies left of the text: the first point there that the tree says is on it.
  for (int x = text.left - 1; x >= 0; --x) {
    TVHITTESTINFO hit{};
    hit.pt = {x, y};
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem != item || (hit.flags & TVHT_ONITEMSTATEICON) == 0) continue;
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(tree, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    return true;
  }
  return false;
}

SIZE ClientSizeInDialogUnits(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  RECT unit{0, 0, 400, 800};
  MapDialogRect(dialog, &unit);
  // Mapping 400 by 800 units keeps rounding small: if 400 units map to 700 pixels, a client 504
  // wide gives 504 * 400 / 700 = 288.
  return {static_cast<LONG>(client.right * 400.0 / unit.right + 0.5),
          static_cast<LONG>(client.bottom * 800.0 / unit.bottom + 0.5)};
}

}  // namespace ovl::test
