// The about box: the program's icon, name and version, and the edition.
#pragma once

#include <windows.h>

#include "ui/win32/look.h"

namespace ovl::win32 {

// Modal, over `owner`; not topmost and not placed: it opens where the system puts a dialog over its owner.
void RunAboutBox(HWND owner, const Look& look);

}  // namespace ovl::win32
