/*
 * Creates a file under an access list naming only the current user, writes the bytes and flushes
 * them before reporting success. OwnerOnly builds the security attributes first, because they must
 * be handed to CreateFileW for the protection to hold from creation on. After that a failure in
 * writing, flushing or closing leads to one cleanup that deletes the file and returns the first
 * error.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <memory>
#include <vector>

#include "base/wide_names.h"
#include "platform/private_file.h"

namespace ovl::platform {
namespace {

// A security descriptor whose only entry gives the current user full access, not inherited from the folder:
// the file is never readable by others, not even for an instant.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    // Called without a buffer only to learn the size needed, as the user's SID varies in length.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool haveUser = size > 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    CloseHandle(token);
    if (!haveUser) return;
    // The SID lies inside user_, so that buffer must stay untouched while `sid` is in use.
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    // ACCESS_ALLOWED_ACE already counts the first four bytes of the SID, so this is slightly more
    // than the list needs.
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    // The descriptor keeps a pointer to acl_, not a copy, and attributes_ points to the
    // descriptor: both must outlive the CreateFileW call, and a copied object would point into the
    // original. SE_DACL_PROTECTED keeps out the folder's inherited entries.
    ready_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
             AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
             InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
             SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_.lpSecurityDescriptor = &descriptor_;
  }
  // Null unless every step succeeded; passing null on to CreateFileW would give the file default
  // security, so the caller stops instead.
  SECURITY_ATTRIBUTES* Get() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  bool ready_ = false;
};

}  // namespace

PrivateFileWriting WriteNewPrivateFile(const std::string& path, std::string_view bytes) {
  OwnerOnly security;
  if (security.Get() == nullptr) return {PrivateFileFault::kCreate, static_cast<int>(GetLastError())};
  // CREATE_NEW refuses any existing entry, a link included.
  const HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_WRITE, 0, security.Get(), CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return {exists ? PrivateFileFault::kExists : PrivateFileFault::kCreate, static_cast<int>(error)};
  }
  DWORD error = 0;
  for (std::size_t written = 0; error == 0 && written < bytes.size();) {
    DWORD done = 0;
    // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB: 2.5 GiB
    // takes writes of 1, 1 and 0.5 when each is taken whole.
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    if (!WriteFile(file, bytes.data() + written, piece, &done, nullptr)) {
      error = GetLastError();
    } else if (done == 0) {
      error = ERROR_WRITE_FAULT;  // a write that takes nothing would never end
    }
    written += done;
  }
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error != 0) {
    // The handle was opened without sharing, so the file can be deleted only now that it is
    // closed.
    DeleteFileW(WideName(path).c_str());
    return {PrivateFileFault::kWrite, static_cast<int>(error)};
  }
  return {};
}

}  // namespace ovl::platform
