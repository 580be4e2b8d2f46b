#include "ui/win32/console.h"

#include <windows.h>

#include <cstdio>

#include "platform/terminal.h"

namespace ovl::win32 {
namespace {

bool Leads(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The system's handle for the calls that ask it (is it a console, how wide), the C runtime's stream for what
// the program writes and reads. True when `file` was reopened on the console.
bool Connect(DWORD stream, const wchar_t* device, const char* name, const char* mode, FILE* file) {
  if (Leads(stream)) return false;
  const bool input = stream == STD_INPUT_HANDLE;
  const HANDLE handle =
      CreateFileW(device, GENERIC_READ | GENERIC_WRITE, input ? FILE_SHARE_READ : FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  SetStdHandle(stream, handle);
  return std::freopen(name, mode, file) != nullptr;
}

}  // namespace

void ReachConsole(bool create) {
  if (Leads(STD_OUTPUT_HANDLE) && Leads(STD_ERROR_HANDLE) && Leads(STD_INPUT_HANDLE)) return;
  if (GetConsoleWindow() == nullptr && !AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!create || !AllocConsole()) return;
  }
  // A stream reopened takes its buffering anew: standard output buffered as at the start (unbuffered, it is
  // written a byte at a time), the errors at once, the input buffered.
  if (Connect(STD_OUTPUT_HANDLE, L"CONOUT$", "CONOUT$", "w", stdout)) platform::PrepareTerminal();
  if (Connect(STD_ERROR_HANDLE, L"CONOUT$", "CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
  if (Connect(STD_INPUT_HANDLE, L"CONIN$", "CONIN$", "r", stdin)) std::setvbuf(stdin, nullptr, _IOFBF, 0);
  // What the program writes for a person is UTF-8, in this console too.
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace ovl::win32
