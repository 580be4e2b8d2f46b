// Profile files ("[Section]" and "key=value" lines) with the reading and writing rules of the Windows
// profile API, which the main program's files follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovl {

// Values longer than this are cut, as the 260-byte buffers of the profile API cut them.
inline constexpr std::size_t kProfileValueMax = 259;

// The value of `key` in the first section named `section` (names without regard to ASCII case); empty when
// the section or key is missing.
std::string ProfileRead(std::string_view text, std::string_view section, std::string_view key);
// `text` with `key` set to `value`; every other byte stays as it was.
std::string ProfileWrite(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key);
// Writes by a temporary file and a rename. False when an existing file cannot be read or the file cannot be
// written, or when the value holds a line break (CR or LF), which would end its line and start a line of its
// own in the file; the file is then left as it was.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

using ProfileValues = std::vector<std::pair<std::string, std::string>>;  // key, value
// Sets every key of `values` in `section`, in order, in one replacement of the file: a crash leaves all of
// them written or none. The same failures as WriteProfileString; nothing is written when one value holds a
// line break.
bool WriteProfileStrings(const std::string& path, std::string_view section, const ProfileValues& values);

}  // namespace ovl
