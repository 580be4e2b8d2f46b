#include <windows.h>

#include <string>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/durability.h"
#include "platform/folder_entries_win.h"
#include "platform/pending_flushes_win.h"

namespace ovl::platform {
namespace {

// Every regular file below `folder`, to be flushed unless known to be on disk already.
void AdoptFilesBelow(const std::string& folder) {
  ForEachEntry(folder, [&](const std::string& name, const WIN32_FIND_DATAW& entry) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
    const std::string path = folder + name;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      AdoptFilesBelow(path + "/");
    } else {
      pending::Adopt(path);
    }
  });
}

}  // namespace

// Windows flushes a whole volume only for an administrator. Instead every file this layer puts in place
// unflushed is flushed on its own, in the background from the moment it is placed (pending_flushes_win.h),
// and renames are written through to the disk (file_replace_win.cpp): the barrier waits for those flushes.
// The files an earlier run staged, whose flushes may have been cut short with it, are flushed too: the
// install journal that names them comes after this barrier.
bool FlushFileSystems(const std::vector<std::string>& folders) {
  for (std::string folder : folders) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    AdoptFilesBelow(folder + kStagingFolder);
  }
  if (!pending::FlushAll()) {
    OVL_LOG("the files put in place could not all be flushed");
    return false;
  }
  for (const std::string& folder : folders) {
    const DWORD attributes = GetFileAttributesW(WideName(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
      OVL_LOG("cannot open " + Cp1252ToUtf8(folder) + " to flush it: " + WindowsErrorText(error));
      return false;
    }
    RecordDiskEvent(DiskEvent::Barrier, folder);
  }
  return true;
}

}  // namespace ovl::platform
