#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "platform/terminal.h"

namespace ovl::platform {
namespace {

// Far more than a line of the front ends.
constexpr std::size_t kOutputBuffer = 16 * 1024;

bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

bool StandardOutputIsTerminal() {
  return IsConsole(STD_OUTPUT_HANDLE);
}

bool StandardErrorIsTerminal() {
  return IsConsole(STD_ERROR_HANDLE);
}

bool StandardInputIsTerminal() {
  return IsConsole(STD_INPUT_HANDLE);
}

int TerminalColumns() {
  for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(stream), &info)) {
      // Both edges are inclusive: Left 0 and Right 79 give 80 columns.
      const int columns = info.srWindow.Right - info.srWindow.Left + 1;
      if (columns > 0) return columns;
    }
  }
  return kDefaultTerminalColumns;
}

void PrepareTerminal() {
  // What the program writes for a person is UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  // The C runtime leaves standard output unbuffered on a console or a device, and then writes it one byte at
  // a time: a system call for each, and a UTF-8 character cut in two for the console. The front ends flush
  // at the end of everything they write, so a buffer changes nothing of what is seen, or when.
  std::setvbuf(stdout, nullptr, _IOFBF, kOutputBuffer);
}

}  // namespace ovl::platform
