// The small window shown while the servers are asked for an update: which server is being asked, a busy bar
// and "Arrêter".
#pragma once

#include <chrono>

#include "engine/front_end.h"
#include "ui/win32/look.h"

namespace ovl::win32 {

// Runs `check` on a thread of its own while this thread keeps its window alive, and shows the window once
// the check has taken longer than `shownAfter`; "Arrêter", Escape or the close box stop the check (the choice
// then says stopped).
ServerChoice RunCheckInWindow(const UpdateCheck& check, const Look& look,
                              std::chrono::milliseconds shownAfter = kCheckShownAfter);

}  // namespace ovl::win32
