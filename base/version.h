// The version of the update manager and of its server, as their --version shows it.
#pragma once

namespace ovl {

inline constexpr const char* kSoftwareVersion = "2.1";

}  // namespace ovl
