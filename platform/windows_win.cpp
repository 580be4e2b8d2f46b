#include <windows.h>

#include "base/wide_names.h"
#include "platform/windows.h"

namespace ovl::platform {
namespace {

// Titles and classes are Windows-1252 text: the wide call takes them whatever the user's code page is.
HWND Find(const std::string& title, const std::optional<std::string>& windowClass) {
  const std::wstring wideTitle = WideName(title);
  const std::wstring wideClass = windowClass ? WideName(*windowClass) : std::wstring();
  return FindWindowW(windowClass ? wideClass.c_str() : nullptr, wideTitle.c_str());
}

}  // namespace

bool WindowExists(const std::string& title, const std::optional<std::string>& windowClass) {
  return Find(title, windowClass) != nullptr;
}

bool BringWindowToFront(const std::string& title) {
  const HWND window = Find(title, std::nullopt);
  if (window == nullptr) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

}  // namespace ovl::platform
