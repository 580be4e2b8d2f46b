// A new Ed25519 secret key from libgcrypt's random source (declared in ed25519.h). The Windows build takes
// the system's instead (ed25519_seed_libgcrypt_win.cpp).
#include <gcrypt.h>

#include "base/ed25519.h"
#include "base/libgcrypt_start.h"

namespace ovl::ed25519 {

std::optional<Seed> GenerateSeed() {
  if (!LibgcryptReady()) return std::nullopt;
  // An Ed25519 secret key is 32 bytes from a strong random source (RFC 8032, 5.1.5).
  Seed seed{};
  gcry_randomize(seed.data(), seed.size(), GCRY_VERY_STRONG_RANDOM);
  return seed;
}

}  // namespace ovl::ed25519
