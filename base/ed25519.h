// Ed25519 (RFC 8032) by the build's crypto library: libcrypto on Linux, libgcrypt on Windows. Keys and
// signatures are their raw bytes.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ovl::ed25519 {

using Seed = std::array<unsigned char, 32>;  // a secret key
using PublicKey = std::array<unsigned char, 32>;
using Signature = std::array<unsigned char, 64>;

// A new secret key from the system's random source; nothing when the library fails.
std::optional<Seed> GenerateSeed();
// Nothing when the library fails.
std::optional<PublicKey> PublicKeyOf(const Seed& seed);
std::optional<Signature> Sign(std::string_view message, const Seed& seed);
// False for a signature that does not verify and when the library fails.
bool Verify(std::string_view message, const PublicKey& key, const Signature& signature);

}  // namespace ovl::ed25519
