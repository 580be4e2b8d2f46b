// The Qt Widgets front end: the message dialogs and the update dialog, when a display is available.
#pragma once

#include <memory>

#include "engine/front_end.h"

namespace ovl {

// Creates the application object (unless one exists already) and the front end. `yes`: every available item
// is checked and the run started at once, every question is answered yes, a completed run ends as "Terminer",
// and messages close by themselves after a few seconds.
std::unique_ptr<FrontEnd> CreateQtFrontEnd(int& argc, char** argv, bool yes);

// The same from the dialogs module (ovlupdate-dialogs.so), which ovlupdate loads only to show dialogs: the
// caller owns the result. `argc` must outlive it.
inline constexpr const char* kDialogsModuleEntry = "ovl_create_dialogs";
using DialogsModuleEntry = FrontEnd* (*)(int* argc, char** argv, int yes);

}  // namespace ovl

extern "C" ovl::FrontEnd* ovl_create_dialogs(int* argc, char** argv, int yes);
