/*
 * Answers the install's questions about space and replaceable files from system queries alone,
 * without opening or writing a file.
 */
#include <windows.h>

#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/install_room.h"

namespace ovl::platform {

std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
  // The bytes free to this caller, quotas included: what the install can really use.
  ULARGE_INTEGER available{};
  // An empty folder name stands for the current directory, as FolderOf gives it for a bare name.
  if (!GetDiskFreeSpaceExW(WideName(folder.empty() ? "." : folder).c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(available.QuadPart);
}

std::string ReplacementRefusal(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Kept at once, since it is needed both to recognise an absent file, which is no obstacle, and
    // to word the refusal.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return "the file cannot be read: " + WindowsErrorText(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "it is not a regular file";
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return "the file is read-only";
  return {};
}

}  // namespace ovl::platform
