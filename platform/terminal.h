// What the program needs to know of the terminal it talks to: whether its streams are terminals, and how
// wide the terminal is.
#pragma once

namespace ovl::platform {

// The width assumed when no terminal tells its own.
inline constexpr int kDefaultTerminalColumns = 80;

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();
bool StandardInputIsTerminal();

// The width in columns of the terminal on standard output (or, when that is redirected, on standard error
// or input), read now: a window may be resized between two calls. kDefaultTerminalColumns when none tells.
int TerminalColumns();
// Sets the terminal up for the UTF-8 the program writes for a person (the Windows console's code page);
// nothing to do elsewhere.
void PrepareTerminal();

}  // namespace ovl::platform
