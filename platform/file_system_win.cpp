#include <windows.h>

#include "base/log.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/file_system.h"
#include "platform/folder_entries_win.h"
#include "platform/pending_flushes_win.h"

namespace ovl::platform {
namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// An empty name means the current folder: a bare "/" put before "*" would list the root of the
// drive instead.
std::string WithSeparator(const std::string& folder) {
  if (folder.empty()) return "./";
  return IsSeparator(folder.back()) ? folder : folder + '/';
}

// The second code is the one given when a folder above the entry is missing, which makes the entry
// just as absent.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool PathExists(const std::string& path) {
  // The attributes are those of a link itself, so a link that leads nowhere still counts.
  return GetFileAttributesW(WideName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Entry EntryAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (IsMissing(GetLastError())) return {};
    return {Entry::Kind::kUnknown, LastErrorText()};
  }
  // A link (a reparse point) is not followed: it is something else than a file of our own.
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return {Entry::Kind::kOther, {}};
  }
  return {Entry::Kind::kRegularFile, {}};
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path, Links links) {
  if (links == Links::Followed) {
    // Access 0 asks for metadata alone, and full sharing avoids a conflict with whoever has the
    // file open. Without FILE_FLAG_OPEN_REPARSE_POINT the open goes through the link; the backup
    // flag lets a folder open too, to be refused by its attributes below.
    const HANDLE file =
        CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    if (!regular) return std::nullopt;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. Widening before the
    // shift keeps the high half from being lost.
    return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WideName(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return std::nullopt;
  }
  return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

std::string FolderOf(const std::string& path) {
  // Both separators count: "C:\a/b" gives "C:\a/".
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool CreateFolders(const std::string& path) {
  // Final separators must go, or FolderOf would return the same path and the recursion would never
  // climb. For "a/b/" the calls see "a/b", then "a", whose parent is empty; "a" is made first,
  // then "b".
  std::string folder = path;
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  // Only separators, or nothing at all: a root or the current folder, with nothing to make.
  if (folder.empty()) return true;
  const DWORD attributes = GetFileAttributesW(WideName(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A drive ("C:") or a share's root always exists: the walk up ends there at the latest.
  const std::string parent = FolderOf(folder);
  if (!parent.empty() && !CreateFolders(parent)) return false;
  // Another process may make the entry between the look above and this call; the attributes then
  // tell whether it is a folder or a file of that name.
  if (CreateDirectoryW(WideName(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return (GetFileAttributesW(WideName(folder).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  OVL_LOG("cannot make the folder " + Cp1252ToUtf8(folder) + ": " + LastErrorText());
  return false;
}

std::vector<std::string> ListEntries(const std::string& folder) {
  std::vector<std::string> names;
  ForEachEntry(folder, [&](std::string name, const WIN32_FIND_DATAW&) { names.push_back(std::move(name)); });
  return names;
}

bool RemoveAll(const std::string& path) {
  const std::wstring wide = WideName(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(GetLastError());
  // A link to a folder (a junction, a symbolic link) is removed as the folder entry it is; what it leads to
  // stays.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const pending::Known known = pending::Take(path);
    if (DeleteFileW(wide.c_str()) || IsMissing(GetLastError())) return true;
    pending::Placed(path, known);
    return false;
  }
  // A flush under way holds its file open, and a folder cannot go while a file in it is open.
  pending::Settle();
  bool removed = true;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    const std::string folder = WithSeparator(path);
    ForEachEntry(path, [&](const std::string& name, const WIN32_FIND_DATAW&) {
      removed = RemoveAll(folder + name) && removed;
    });
  }
  return (RemoveDirectoryW(wide.c_str()) || IsMissing(GetLastError())) && removed;
}

}  // namespace ovl::platform
