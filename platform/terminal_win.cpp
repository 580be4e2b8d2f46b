/*
 * Answers the terminal questions through the Windows console API: a stream counts as a terminal
 * when its handle has a console mode, and the width comes from the first output stream that is a
 * console.
 */
#include <windows.h>

#include <initializer_list>

#include "platform/terminal.h"

namespace ovl::platform {
namespace {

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
}

}  // namespace ovl::platform
