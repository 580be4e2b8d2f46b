// The version of this program, as --version, the about box and the server tool say it; the build reads it
// from here for the package and the Windows file version.
#pragma once

namespace ovl {

inline constexpr const char* kSoftwareVersion = "2.1";

}  // namespace ovl
