/*
 * Measures free space and looks for reasons a file cannot be replaced, changing nothing on the
 * disk.
 */
#include "platform/install_room.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovl::platform {

std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts units of f_frsize, without the blocks reserved for root: 1000 units of 4096
  // are 4096000 bytes.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::string ReplacementRefusal(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  // Checked apart from access(), which lets root write whatever the mode bits say.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
  if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
    return std::string("the file cannot be written: ") + std::strerror(errno);
  }
  return {};
}

}  // namespace ovl::platform
