// The system's words for a Windows error code, for the log (Windows build only).
#pragma once

#include <string>

namespace ovl {

// "<the system's message> (error <code>)".
std::string WindowsErrorText(unsigned long code);
// The same for GetLastError().
std::string LastErrorText();

}  // namespace ovl
