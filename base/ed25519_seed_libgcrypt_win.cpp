// A new Ed25519 secret key from the system's random number generator (declared in ed25519.h).
//
// Not from libgcrypt's: on Windows its first strong request gathers entropy by polling the system's
// performance data and information about it, processes included. Under Wine 8 that poll crashed Wine's
// server now and then when other programs started and ended meanwhile (within a second when key generations
// ran beside a stream of short programs). The system's generator is the one Windows' own cryptography uses.
#include <windows.h>

#include <bcrypt.h>

#include <string>

#include "base/ed25519.h"
#include "base/log.h"

namespace ovl::ed25519 {

std::optional<Seed> GenerateSeed() {
  // An Ed25519 secret key is 32 bytes from a strong random source (RFC 8032, 5.1.5).
  Seed seed{};
  const NTSTATUS status =
      BCryptGenRandom(nullptr, seed.data(), static_cast<ULONG>(seed.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) {
    OVL_LOG("the system's random number generator failed: status " + std::to_string(status));
    return std::nullopt;
  }
  return seed;
}

}  // namespace ovl::ed25519
