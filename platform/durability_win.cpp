#include <windows.h>

#include "base/log.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/durability.h"
#include "platform/pending_flushes_win.h"

namespace ovl::platform {

// Windows flushes a whole volume only for an administrator. Instead every file this layer puts in place
// unflushed is flushed on its own, in the background from the moment it is placed (pending_flushes_win.h),
// and renames are written through to the disk (file_replace_win.cpp): the barrier waits for those flushes.
bool FlushFileSystems(const std::vector<std::string>& folders) {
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
