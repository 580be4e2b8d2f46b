// The version of this program, as --version and the server tool print it.
#pragma once

namespace ovl {

inline constexpr const char* kSoftwareVersion = "2.1";

}  // namespace ovl
