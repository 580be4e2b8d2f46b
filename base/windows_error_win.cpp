/*
 * Turns a Windows error code into text for a log line, with the number still given when the system
 * has no message.
 */
#include <windows.h>

#include "base/windows_error.h"

namespace ovl {

std::string WindowsErrorText(unsigned long code) {
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the call stores the address of its own buffer through the cast pointer,
  // so LocalFree must release it.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string message(buffer != nullptr ? buffer : "", length);
  LocalFree(buffer);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return (message.empty() ? "" : message + " ") + "(error " + std::to_string(code) + ")";
}

std::string LastErrorText() {
  return WindowsErrorText(GetLastError());
}

}  // namespace ovl
