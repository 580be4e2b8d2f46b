#include <windows.h>

#include <cwctype>

#include "base/log.h"
#include "base/sha256.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/folder_lock.h"

namespace ovl::platform {
namespace {

// The folder's own path as the system resolves it (links followed, the drive's spelling), in one letter case:
// every spelling of the folder names the same lock. Empty when it is not a folder that can be opened.
std::wstring FolderIdentity(const std::string& folder) {
  const HANDLE handle =
      CreateFileW(WideName(folder).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  std::wstring path(32768, L'\0');
  const bool isFolder =
      GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const DWORD length =
      isFolder ? GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0) : 0;
  CloseHandle(handle);
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  for (wchar_t& c : path) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return path;
}

}  // namespace

// A named semaphore of one unit, named after the folder: unlike a mutex it belongs to no thread, so a
// second acquisition in the same process conflicts too, and the system destroys it with the last handle, even
// after a crash. Nothing is written in the folder. Named in the session's namespace: creating a global name
// takes a privilege users do not have.
std::unique_ptr<FolderLock> FolderLock::TryAcquire(const std::string& folder) {
  const std::wstring identity = FolderIdentity(folder);
  if (identity.empty()) {
    OVL_LOG("cannot open \"" + Cp1252ToUtf8(folder) + "\" to lock it: " + LastErrorText());
    return nullptr;
  }
  const std::optional<Sha256Digest> digest =
      Sha256Of({reinterpret_cast<const char*>(identity.data()), identity.size() * sizeof(wchar_t)});
  if (!digest) return nullptr;
  const std::wstring name = L"Local\\ovlupdate-folder-" + WideName(Sha256Hex(*digest));
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
  if (semaphore == nullptr) {
    OVL_LOG("\"" + Cp1252ToUtf8(folder) + "\" cannot be locked: " + LastErrorText());
    return nullptr;
  }
  if (WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) {
    OVL_LOG("\"" + Cp1252ToUtf8(folder) + "\" cannot be locked: another run holds it");
    CloseHandle(semaphore);
    return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock(reinterpret_cast<std::intptr_t>(semaphore)));
}

FolderLock::~FolderLock() {
  const auto semaphore = reinterpret_cast<HANDLE>(handle_);
  ReleaseSemaphore(semaphore, 1, nullptr);
  CloseHandle(semaphore);
}

}  // namespace ovl::platform
