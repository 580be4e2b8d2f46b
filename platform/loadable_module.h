// Code loaded while the program runs, from a shared object beside it: what only some runs need (the Qt
// dialogs and the libraries they bring) costs nothing to the others.
#pragma once

#include <string>

namespace ovl::platform {

// The folder of the running program's own file, ending with '/'; empty when the system does not say.
std::string ProgramFolder();

// Loads the shared object at `path` and returns the address of its `symbol`; nullptr when either fails, with
// `error` saying why. Every symbol of the object is bound at once, so a module that does not fit the program
// fails here rather than in the middle of a run. The object stays loaded until the process ends.
void* LoadModuleSymbol(const std::string& path, const char* symbol, std::string& error);

}  // namespace ovl::platform
