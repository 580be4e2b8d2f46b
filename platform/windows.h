// Top-level windows of the X11 display: the main program's and a running copy's.
#pragma once

#include <optional>
#include <string>

namespace ovl::platform {

// Whether a top-level window titled exactly `title` (_NET_WM_NAME or WM_NAME) exists and, when `windowClass`
// is given, whose WM_CLASS class part is exactly it. False without a reachable display.
bool WindowExists(const std::string& title, const std::optional<std::string>& windowClass = std::nullopt);
// Raises and activates that window; false when there is none.
bool BringWindowToFront(const std::string& title);

}  // namespace ovl::platform
