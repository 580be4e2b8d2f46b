/*
 * Derives Ed25519 public keys, signs and verifies through libgcrypt, whose S-expressions carry the
 * keys, messages and signatures. Each public function first requires LibgcryptReady, then builds
 * its expressions and gives up with nullopt or false when a step fails. Every libgcrypt object
 * obtained is handed to a smart pointer, so the early returns release it.
 */
#include <gcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ed25519.h"
#include "base/libgcrypt_start.h"

namespace ovl::ed25519 {
namespace {

struct SexpDeleter {
  void operator()(gcry_sexp_t sexp) const { gcry_sexp_release(sexp); }
};
using SexpPtr = std::unique_ptr<gcry_sexp, SexpDeleter>;
struct MpiDeleter {
  void operator()(gcry_mpi_t mpi) const { gcry_mpi_release(mpi); }
};
using MpiPtr = std::unique_ptr<gcry_mpi, MpiDeleter>;
struct ContextDeleter {
  void operator()(gcry_ctx_t context) const { gcry_ctx_release(context); }
};
using ContextPtr = std::unique_ptr<gcry_context, ContextDeleter>;

// Each %b in `format` takes two arguments, an int length and then a pointer, hence the casts to
// int in the callers. A failed build gives a null pointer, which callers test before use.
SexpPtr Build(const char* format, auto... arguments) {
  gcry_sexp_t sexp = nullptr;
  if (gcry_sexp_build(&sexp, nullptr, format, arguments...) != 0) return nullptr;
  return SexpPtr(sexp);
}

SexpPtr PrivateKey(const Seed& seed) {
  return Build("(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))", static_cast<int>(seed.size()),
               seed.data());
}

// The message as RFC 8032 signs it: whole, hashed inside the signature with SHA-512.
SexpPtr Message(std::string_view message) {
  return Build("(data(flags eddsa)(hash-algo sha512)(value %b))", static_cast<int>(message.size()),
               message.data());
}

// The bytes of the value of `token` inside `sexp`, which must be exactly `out`'s size.
bool CopyToken(gcry_sexp_t sexp, const char* token, unsigned char* out, std::size_t size) {
  const SexpPtr found(gcry_sexp_find_token(sexp, token, 0));
  std::size_t length = 0;
  // Element 0 of the list found is the token's name, its value is element 1. `data` points into
  // `found`, so it is copied out before `found` is released.
  const char* data = found ? gcry_sexp_nth_data(found.get(), 1, &length) : nullptr;
  if (data == nullptr || length != size) return false;
  std::memcpy(out, data, size);
  return true;
}

}  // namespace

std::optional<PublicKey> PublicKeyOf(const Seed& seed) {
  if (!LibgcryptReady()) return std::nullopt;
  const SexpPtr key = PrivateKey(seed);
  gcry_ctx_t raw = nullptr;
  if (!key || gcry_mpi_ec_new(&raw, key.get(), nullptr) != 0) return std::nullopt;
  const ContextPtr context(raw);
  // The public point in the 32-byte encoding of RFC 8032, computed from the secret key.
  const MpiPtr point(gcry_mpi_ec_get_mpi("q@eddsa", context.get(), 1));
  unsigned int bits = 0;
  const void* data = point ? gcry_mpi_get_opaque(point.get(), &bits) : nullptr;
  PublicKey publicKey{};
  // The length of an opaque value is counted in bits: 32 bytes must give 256.
  if (data == nullptr || bits != 8 * publicKey.size()) return std::nullopt;
  std::memcpy(publicKey.data(), data, publicKey.size());
  return publicKey;
}

std::optional<Signature> Sign(std::string_view message, const Seed& seed) {
  if (!LibgcryptReady()) return std::nullopt;
  const SexpPtr key = PrivateKey(seed);
  const SexpPtr data = Message(message);
  gcry_sexp_t raw = nullptr;
  if (!key || !data || gcry_pk_sign(&raw, data.get(), key.get()) != 0) return std::nullopt;
  const SexpPtr value(raw);
  Signature signature{};
  // R fills bytes 0 to 31 and S bytes 32 to 63, the layout Verify splits again.
  if (!CopyToken(value.get(), "r", signature.data(), 32) ||
      !CopyToken(value.get(), "s", signature.data() + 32, 32)) {
    return std::nullopt;
  }
  return signature;
}

bool Verify(std::string_view message, const PublicKey& key, const Signature& signature) {
  if (!LibgcryptReady()) return false;
  const SexpPtr publicKey =
      Build("(public-key(ecc(curve Ed25519)(flags eddsa)(q %b)))", static_cast<int>(key.size()), key.data());
  const SexpPtr value =
      Build("(sig-val(eddsa(r %b)(s %b)))", 32, signature.data(), 32, signature.data() + 32);
  const SexpPtr data = Message(message);
  // The null tests come first, so an expression that failed to build counts as a refusal;
  // gcry_pk_verify returns 0 only for a signature that matches.
  return publicKey && value && data && gcry_pk_verify(value.get(), data.get(), publicKey.get()) == 0;
}

}  // namespace ovl::ed25519
