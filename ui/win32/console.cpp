#include "ui/win32/console.h"

#include <windows.h>

#include <cstdio>

namespace ovl::win32 {
namespace {

bool Leads(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The system's handle for the calls that ask it (is it a console, how wide), the C runtime's stream for what
// the program writes and reads.
void Connect(DWORD stream, const wchar_t* device, const char* name, const char* mode, FILE* file) {
  if (Leads(stream)) return;
  const bool input = stream == STD_INPUT_HANDLE;
  const HANDLE handle =
      CreateFileW(device, GENERIC_READ | GENERIC_WRITE, input ? FILE_SHARE_READ : FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  SetStdHandle(stream, handle);
  if (std::freopen(name, mode, file) != nullptr) std::setvbuf(file, nullptr, input ? _IOFBF : _IONBF, 0);
}

}  // namespace

void ReachConsole(bool create) {
  if (Leads(STD_OUTPUT_HANDLE) && Leads(STD_ERROR_HANDLE) && Leads(STD_INPUT_HANDLE)) return;
  if (GetConsoleWindow() == nullptr && !AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!create || !AllocConsole()) return;
  }
  Connect(STD_OUTPUT_HANDLE, L"CONOUT$", "CONOUT$", "w", stdout);
  Connect(STD_ERROR_HANDLE, L"CONOUT$", "CONOUT$", "w", stderr);
  Connect(STD_INPUT_HANDLE, L"CONIN$", "CONIN$", "r", stdin);
  // What the program writes for a person is UTF-8, in this console too.
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace ovl::win32
