#include <gcrypt.h>

#include "base/libgcrypt_start.h"

namespace ovl {

bool LibgcryptReady() {
  static const bool ready = [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
    // No locked memory pool: setting one up needs privileges the program does not have, and the only secret
    // it ever holds (a publisher's key while it signs) lives for one call.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}

}  // namespace ovl
