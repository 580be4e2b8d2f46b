// The standard streams of a windowed program: started from a console, it is given none.
#pragma once

namespace ovl::win32 {

// When the standard streams lead nowhere, connects them to the console of the parent process, if it has one,
// and with `create` to a new console otherwise. Streams that were given (redirected to a file or a pipe)
// stay as they are.
void ReachConsole(bool create);

}  // namespace ovl::win32
