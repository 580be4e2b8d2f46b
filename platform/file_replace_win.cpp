#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/durability.h"
#include "platform/file_replace.h"
#include "platform/folder_entries_win.h"
#include "platform/pending_flushes_win.h"

namespace ovl::platform {
namespace {

constexpr std::size_t kTempSuffixLength = 6;
// Our temporary files are ".ovlupdate-tmp.NAME.XXXXXX": a prefix of the program's own, so that a clean-up
// can never mistake a user's file for one of them.
constexpr std::string_view kTempPrefix = ".ovlupdate-tmp.";
// Keeps the temporary name within the 255 characters a file name may have.
constexpr std::size_t kMaxTempBaseLength = 230;

struct SplitPath {
  std::string folder;  // with its final separator, or empty for the current directory
  std::string name;
};

SplitPath Split(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

DWORD Attributes(const std::string& path) {
  return GetFileAttributesW(WideName(path).c_str());
}

// The path the system resolves `path` to (links followed), without its "\\?\" prefix; empty when it cannot
// be opened.
std::wstring ResolvedPath(const std::string& path) {
  const Handle file(CreateFileW(WideName(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return {};
  std::wstring resolved(32768, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(file.Get(), resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  if (length == 0 || length >= resolved.size()) return {};
  resolved.resize(length);
  if (resolved.starts_with(L"\\\\?\\")) resolved.erase(0, 4);
  return resolved;
}

// What a write to `path` replaces: the final target when `path` is a symbolic link that stays within the
// folder of `path` (so that whoever reads the link sees the new content and the link stays), the link itself
// when it leads out of that folder (a write must never reach a file elsewhere), `path` itself otherwise or
// when the link leads nowhere.
struct Destination {
  std::string path;
  bool replacesLink = false;
};

Destination FinalPath(const std::string& path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return {path};
  const std::wstring target = ResolvedPath(path);
  if (target.empty()) return {path};
  const std::string folderName = Split(path).folder;
  std::wstring folder = ResolvedPath(folderName.empty() ? "." : folderName);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  const auto lower = [](std::wstring text) {
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
  };
  if (!folder.empty() && lower(target).starts_with(lower(folder))) return {NarrowName(target)};
  OVL_LOG("the link " + Cp1252ToUtf8(path) + " leads out of its folder, to " +
          Cp1252ToUtf8(NarrowName(target)) + ": the link itself is replaced, that file is left as it is");
  return {path, true};
}

// Why an existing file must not be replaced, or empty: a folder or a device is never replaced, a file with
// the read-only attribute was made so on purpose, and one this process may not write belongs to someone else.
// A file that is merely in use (a running program) can still be replaced: see PutInPlace.
std::string ReadOnlyReason(const std::string& path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is not a regular file";
  if (attributes & FILE_ATTRIBUTE_READONLY) return "the file is read-only";
  const Handle file(CreateFileW(WideName(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) return "the file cannot be written: " + WindowsErrorText(error);
  } else if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
    return "it is not a regular file";
  }
  return {};
}

// Where a replacement of `written` goes (FinalPath), or nothing, with the reason on the log, when that file
// must be left alone (ReadOnlyReason).
std::optional<std::string> ReplaceablePath(const std::string& written) {
  // Looked at once: under Wine each look at a name that is not there reads its whole folder.
  const DWORD attributes = Attributes(written);
  Destination destination = FinalPath(written, attributes);
  const std::string reason =
      destination.replacesLink
          ? std::string()
          : ReadOnlyReason(destination.path,
                           destination.path == written ? attributes : Attributes(destination.path));
  if (!reason.empty()) {
    OVL_LOG("not replacing " + Cp1252ToUtf8(destination.path) + ": " + reason);
    return std::nullopt;
  }
  return std::move(destination.path);
}

std::string RandomSuffix() {
  static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
  std::string suffix;
  for (std::size_t i = 0; i < kTempSuffixLength; ++i) suffix += kCharacters[pick(generator)];
  return suffix;
}

// A new file ".name.XXXXXX" beside `path`, created exclusively; its path in `tempPath`.
HANDLE CreateTempBeside(const std::string& path, std::string& tempPath) {
  const SplitPath parts = Split(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = parts.folder + std::string(kTempPrefix) + parts.name.substr(0, kMaxTempBaseLength) + "." +
               RandomSuffix();
    const HANDLE file = CreateFileW(WideName(tempPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// A stdio stream over a handle, in binary mode; it owns the handle. Nothing (the handle closed) on failure.
std::FILE* StreamOf(HANDLE file, int flags, const char* mode) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool IsSharingError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// Renames `from` over `to`, written through to the disk. An antivirus or an indexer that opened the new
// file to look at it holds it for a moment: the rename is tried again for up to about two seconds.
bool RenameOver(const std::string& from, const std::string& to, DWORD& error) {
  const std::wstring source = WideName(from);
  const std::wstring target = WideName(to);
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    error = GetLastError();
    if (!IsSharingError(error) || attempt == 10) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 << std::min(attempt, 5)));
  }
}

// Puts `source` in place of `path`. A running program cannot be replaced, but it can be renamed: it is set
// aside under a temporary name (removed by the next run's clean-up once it has ended) and the new file takes
// its place.
bool PutInPlace(const std::string& source, const std::string& path) {
  DWORD error = 0;
  if (RenameOver(source, path, error)) return true;
  if (IsSharingError(error) && Attributes(path) != INVALID_FILE_ATTRIBUTES) {
    std::string aside;
    const HANDLE reserved = CreateTempBeside(path, aside);
    if (reserved != INVALID_HANDLE_VALUE) {
      CloseHandle(reserved);
      DWORD asideError = 0;
      if (RenameOver(path, aside, asideError)) {
        if (RenameOver(source, path, error)) {
          if (!DeleteFileW(WideName(aside).c_str()))
            OVL_LOG("the replaced " + Cp1252ToUtf8(path) + " is in use");
          return true;
        }
        DWORD ignored = 0;
        RenameOver(aside, path, ignored);
      } else {
        DeleteFileW(WideName(aside).c_str());
      }
    }
  }
  OVL_LOG("cannot rename " + Cp1252ToUtf8(source) + " to " + Cp1252ToUtf8(path) + ": " +
          WindowsErrorText(error));
  return false;
}

bool IsRegularFile(const WIN32_FIND_DATAW& entry) {
  return !(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

}  // namespace

bool WriteFileReplacing(const std::string& written, const std::function<bool(std::FILE*)>& writer,
                        Flush flush) {
  const std::optional<std::string> replaced = ReplaceablePath(written);
  if (!replaced) return false;
  const std::string& path = *replaced;
  if (Split(path).name.empty()) return false;
  std::string tempPath;
  const HANDLE handle = CreateTempBeside(path, tempPath);
  if (handle == INVALID_HANDLE_VALUE) {
    OVL_LOG("cannot create a file beside " + Cp1252ToUtf8(path) + ": " + LastErrorText());
    return false;
  }
  std::FILE* file = StreamOf(handle, 0, "wb");
  if (file == nullptr) {
    DeleteFileW(WideName(tempPath).c_str());
    return false;
  }
  bool ok = writer(file);
  ok = std::fflush(file) == 0 && ok;
  ok = !std::ferror(file) && ok;
  // Left to the barrier, the file is flushed in the background once in place (pending_flushes_win.h).
  ok = ok && (flush == Flush::AtBarrier || FlushFileBuffers(HandleOf(file)));
  ok = std::fclose(file) == 0 && ok;
  const pending::Known before = ok ? pending::Take(path) : pending::Known::kNothing;
  if (!ok || !PutInPlace(tempPath, path)) {
    pending::Placed(path, before);
    DeleteFileW(WideName(tempPath).c_str());
    return false;
  }
  pending::Placed(path, flush == Flush::AtBarrier ? pending::Known::kPending : pending::Known::kOnDisk);
  RecordDiskEvent(flush == Flush::AtBarrier ? DiskEvent::Placed : DiskEvent::Flushed, path);
  return true;
}

bool MoveFileReplacing(const std::string& source, const std::string& written) {
  const DWORD attributes = Attributes(source);
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))) {
    OVL_LOG("not moving " + Cp1252ToUtf8(source) + ": not a regular file that can be set up");
    return false;
  }
  // What is pending of the file moves with it: a staged file flushed while the next ones came is not flushed
  // again once installed, and a received one is flushed in the background from now on.
  const pending::Known moved = pending::Take(source);
  const pending::Known placed = moved == pending::Known::kOnDisk ? moved : pending::Known::kPending;
  // A name not there yet replaces nothing, and the rename alone looks it up: under Wine each look at a name
  // that is not there reads its whole folder. A name that is there fails it and takes the checks below.
  if (MoveFileExW(WideName(source).c_str(), WideName(written).c_str(), MOVEFILE_WRITE_THROUGH)) {
    pending::Placed(written, placed);
    RecordDiskEvent(DiskEvent::Placed, written);
    return true;
  }
  const std::optional<std::string> replaced = ReplaceablePath(written);
  if (!replaced) {
    pending::Placed(source, moved);
    return false;
  }
  const std::string& path = *replaced;
  const pending::Known before = pending::Take(path);
  if (PutInPlace(source, path)) {
    pending::Placed(path, placed);
    RecordDiskEvent(DiskEvent::Placed, path);
    return true;
  }
  pending::Placed(source, moved);
  pending::Placed(path, before);
  return false;
}

std::string ResolveExistingName(const std::string& folder, const std::string& name) {
  const std::string wanted = LowerAnsi(name);
  std::vector<std::string> matches;
  ForEachEntry(folder, [&](std::string entry, const WIN32_FIND_DATAW&) {
    if (entry == name) {
      matches.assign(1, std::move(entry));
    } else if (LowerAnsi(entry) == wanted && !(matches.size() == 1 && matches[0] == name)) {
      matches.push_back(std::move(entry));
    }
  });
  if (matches.empty()) return name;
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string> ListRegularFiles(const std::string& folder) {
  std::vector<std::string> names;
  ForEachEntry(folder, [&](std::string name, const WIN32_FIND_DATAW& entry) {
    if (IsRegularFile(entry)) names.push_back(std::move(name));
  });
  // Callers rely on name order, byte by byte.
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
  const pending::Known known = pending::Take(path);
  if (DeleteFileW(WideName(path).c_str())) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  pending::Placed(path, known);
  return false;
}

std::FILE* CreateFreshFile(const std::string& path) {
  // CREATE_NEW never follows a link: whatever stands there (a file, a link planted here) makes it fail, is
  // removed, never followed, and the creation is tried once more, refusing anything that appears in between.
  const std::wstring wide = WideName(path);
  const auto create = [&wide] {
    return CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = create();
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && RemoveFile(path))
    file = create();
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOf(file, 0, "wb");
}

std::FILE* OpenToContinue(const std::string& path, std::uint64_t size) {
  const HANDLE file =
      CreateFileW(WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER end{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      ((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow) != size ||
      !SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END)) {
    CloseHandle(file);
    return nullptr;
  }
  return StreamOf(file, _O_APPEND, "ab");
}

int RemoveStaleReplacementFiles(const std::string& folder) {
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  int removed = 0;
  ForEachEntry(folder, [&](const std::string& name, const WIN32_FIND_DATAW& entry) {
    if (!IsReplacementTempName(name) || !IsRegularFile(entry) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return;
    }
    // A program set aside while it ran is removed once it has ended.
    if (DeleteFileW(WideName(prefix + name).c_str())) {
      ++removed;
      OVL_LOG("removed the left-over temporary file " + Cp1252ToUtf8(prefix + name));
    }
  });
  return removed;
}

}  // namespace ovl::platform
