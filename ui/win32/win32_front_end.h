// The Windows front end: native dialogs from the templates of dialogs.rc.
#pragma once

#include <memory>

#include "engine/front_end.h"

namespace ovl {

// `yes`: every available item is ticked and the run started at once, every question is answered yes, a
// completed run ends as "Terminer", and messages close by themselves after a few seconds.
std::unique_ptr<FrontEnd> CreateWin32FrontEnd(bool yes);

}  // namespace ovl
