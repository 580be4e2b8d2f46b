#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "platform/durability.h"

namespace ovl::platform {
namespace {

constexpr std::size_t kTempSuffixLength = 6;  // the XXXXXX of mkstemp
// Our temporary files are ".ovlupdate-tmp.NAME.XXXXXX": a prefix of the program's own, so that a clean-up
// can never mistake a user's hidden file (".git.config") for one of them.
constexpr std::string_view kTempPrefix = ".ovlupdate-tmp.";
// Keeps the temporary name within the 255 bytes a file name may have.
constexpr std::size_t kMaxTempBaseLength = 230;

struct SplitPath {
  std::string folder;  // with its final '/', or empty for the current directory
  std::string name;
};

SplitPath Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The permission bits the new file takes: the old file's when it exists, so that replacing a program keeps
// it executable.
mode_t TargetMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  return 0644;
}

// What a write to `path` replaces: the final target when `path` is a symbolic link that stays within the
// folder of `path` (so that whoever reads the link sees the new content and the link stays), the link itself
// when it leads out of that folder (a write must never reach a file elsewhere: the link is replaced by the
// new file, and the file it led to stays as it was), `path` itself otherwise or when the link leads nowhere.
struct Destination {
  std::string path;
  bool replacesLink = false;
};

Destination FinalPath(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {path};
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return {path};
  const std::string folderName = Split(path).folder;
  const std::filesystem::path folder =
      std::filesystem::canonical(folderName.empty() ? "." : folderName, error);
  if (!error) {
    const auto [end, unused] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    if (end == folder.end()) return {target.string()};
  }
  OVL_LOG("the link " + Cp1252ToUtf8(path) + " leads out of its folder, to " + Cp1252ToUtf8(target.string()) +
          ": the link itself is replaced, that file is left as it is");
  return {path, true};
}

// Why an existing file must not be replaced, or empty. Only a regular file is ever replaced: a device, a pipe
// or a folder in its place (a link to /dev/zero, say) must stay what it is, even for root, who could rename
// over it. A file without any write permission bit was made read-only on purpose (even for root, who could
// write it anyway); one this process may not write belongs to someone else.
std::string ReadOnlyReason(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  if (!S_ISREG(info.st_mode)) return "it is not a regular file";
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
  if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
    return std::string("the file cannot be written: ") + std::strerror(errno);
  return {};
}

// After the rename, the folder's entry itself must reach the disk for the new content to survive a crash.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileReplacing(const std::string& written, const std::function<bool(std::FILE*)>& writer,
                        Flush flush) {
  const Destination destination = FinalPath(written);
  const std::string& path = destination.path;
  if (const std::string reason = destination.replacesLink ? std::string() : ReadOnlyReason(path);
      !reason.empty()) {
    OVL_LOG("not replacing " + Cp1252ToUtf8(path) + ": " + reason);
    return false;
  }
  const SplitPath parts = Split(path);
  if (parts.name.empty()) return false;
  std::string tempPath = parts.folder + std::string(kTempPrefix) + parts.name.substr(0, kMaxTempBaseLength) +
                         "." + std::string(kTempSuffixLength, 'X');
  const int fd = ::mkstemp(tempPath.data());
  if (fd < 0) return false;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(tempPath.c_str());
    return false;
  }
  bool ok = writer(file);
  ok = std::fflush(file) == 0 && ok;
  ok = !std::ferror(file) && ok;
  ok = ok && ::fchmod(fd, TargetMode(path)) == 0;
  ok = ok && (flush == Flush::AtBarrier || ::fsync(fd) == 0);
  ok = std::fclose(file) == 0 && ok;
  ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  if (flush == Flush::AtBarrier) {
    RecordDiskEvent(DiskEvent::Placed, path);
    return true;
  }
  SyncFolder(parts.folder);
  RecordDiskEvent(DiskEvent::Flushed, path);
  return true;
}

bool MoveFileReplacing(const std::string& source, const std::string& written) {
  const Destination destination = FinalPath(written);
  const std::string& path = destination.path;
  if (const std::string reason = destination.replacesLink ? std::string() : ReadOnlyReason(path);
      !reason.empty()) {
    OVL_LOG("not replacing " + Cp1252ToUtf8(path) + ": " + reason);
    return false;
  }
  // Opened without following a link, so that the mode is set on the file itself.
  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    OVL_LOG("cannot open " + Cp1252ToUtf8(source) + ": " + std::strerror(errno));
    return false;
  }
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, TargetMode(path)) == 0;
  ::close(fd);
  if (!ok) {
    OVL_LOG("not moving " + Cp1252ToUtf8(source) + ": not a regular file that can be set up");
    return false;
  }
  if (::rename(source.c_str(), path.c_str()) == 0) {
    RecordDiskEvent(DiskEvent::Placed, path);
    return true;
  }
  if (errno != EXDEV) {
    OVL_LOG("cannot rename " + Cp1252ToUtf8(source) + " to " + Cp1252ToUtf8(path) + ": " +
            std::strerror(errno));
    return false;
  }
  // Another filesystem: a copy into a replacement in the destination's folder, as any other write.
  ok = WriteFileReplacing(
      path,
      [&source](std::FILE* out) {
        return ReadInPieces(source, [out](const char* data, std::size_t size) {
          return std::fwrite(data, 1, size, out) == size;
        });
      },
      Flush::AtBarrier);
  if (ok) RemoveFile(source);
  return ok;
}

std::string ResolveExistingName(const std::string& folder, const std::string& name) {
  struct stat info {};
  if (::lstat((folder + name).c_str(), &info) == 0) return name;
  const std::string wanted = LowerAnsi(name);
  std::vector<std::string> matches;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string entry = it->path().filename().string();
    if (LowerAnsi(entry) == wanted) matches.push_back(std::move(entry));
  }
  if (matches.empty()) return name;
  // Several spellings of one name can exist side by side; take the same one every time.
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string> ListRegularFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
  }
  // The enumeration order of Linux file systems is arbitrary; callers rely on name order.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsReplacementTempName(std::string_view name) {
  if (name.size() < kTempPrefix.size() + kTempSuffixLength + 2 || !name.starts_with(kTempPrefix))
    return false;
  const std::size_t dot = name.size() - kTempSuffixLength - 1;
  if (name[dot] != '.') return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::FILE* CreateFreshFile(const std::string& path) {
  // A link planted here is removed, not followed; O_EXCL then refuses anything that appears in between.
  if (!RemoveFile(path)) return nullptr;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

std::FILE* OpenToContinue(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != size) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) ::close(fd);
  return file;
}

int RemoveStaleReplacementFiles(const std::string& folder) {
  int removed = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!IsReplacementTempName(name) || !it->is_regular_file(typeError) || it->is_symlink(typeError))
      continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      OVL_LOG("removed the left-over temporary file " + Cp1252ToUtf8(folder + name));
    }
  }
  return removed;
}

}  // namespace ovl::platform
