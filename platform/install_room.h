// What an install needs to know of the disk before it starts: room for the files to come, and whether each
// file it will replace can be replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ovl::platform {

// The bytes an unprivileged process may still write on the filesystem that holds `folder`; nothing when it
// cannot be told.
std::optional<std::uint64_t> FreeBytes(const std::string& folder);

// Why the file at `path` could not be replaced by a rename, or empty when it can (or does not exist). A file
// made read-only, or one this process may not write, is left alone by every replacement; so is anything that
// is not a regular file.
std::string ReplacementRefusal(const std::string& path);

}  // namespace ovl::platform
