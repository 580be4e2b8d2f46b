// The files read whole, declared in text_utils.h.
#include <windows.h>

#include "base/log.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"

namespace ovl {

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit) {
  const HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      OVL_LOG("cannot read " + path + ": " + WindowsErrorText(error));
    }
    return std::nullopt;
  }
  std::optional<std::string> content;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  // A device name (NUL, CON, COM1…) or a pipe opens too: only a file on a disk is read.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    OVL_LOG("cannot read " + path + ": not a regular file");
  } else if (!GetFileSizeEx(file, &size)) {
    OVL_LOG("cannot read " + path + ": " + LastErrorText());
  } else if (static_cast<unsigned long long>(size.QuadPart) > limit) {
    OVL_LOG("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
  } else {
    // The size is read again from the file itself: one that grows past the bound while read is refused too.
    std::string bytes;
    char buffer[64 * 1024];
    bool failed = false;
    while (true) {
      DWORD n = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
        OVL_LOG("cannot read " + path + ": " + LastErrorText());
        failed = true;
        break;
      }
      if (n == 0) break;
      if (bytes.size() + n > limit) {
        OVL_LOG("cannot read " + path + ": larger than " + std::to_string(limit) + " bytes");
        failed = true;
        break;
      }
      bytes.append(buffer, n);
    }
    if (!failed) content = std::move(bytes);
  }
  CloseHandle(file);
  return content;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(WideName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace ovl
