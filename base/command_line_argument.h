// One argument of a Windows command line. A Windows program receives its command line as one string and its
// C runtime splits it back into arguments; this writes an argument so that the split gives it back unchanged.
#pragma once

#include <string>

namespace ovl {

// `argument` as it must stand in a command line: as it is when nothing in it needs quoting, otherwise in
// quotes, with the backslashes before a quote (or before the closing quote) doubled.
std::wstring CommandLineArgument(const std::wstring& argument);

}  // namespace ovl
