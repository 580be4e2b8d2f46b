/*
 * Makes Ed25519 seeds, derives public keys from them, and signs and verifies messages through
 * libcrypto's EVP calls. Nothing is kept between calls: each one builds a key object from raw
 * bytes, or generates one, uses it once and lets the smart pointers free it. Failures come back as
 * an empty optional, or as false from Verify, where a library error and a wrong signature look the
 * same.
 */
#include <openssl/evp.h>

#include <memory>

#include "base/ed25519.h"

namespace ovl::ed25519 {
namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
struct MdContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

PkeyPtr PrivateKey(const Seed& seed) {
  return PkeyPtr(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
}

}  // namespace

std::optional<Seed> GenerateSeed() {
  // Generates a whole key pair but keeps only the raw private part; PublicKeyOf can derive the
  // public key from it again.
  const PkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  Seed seed{};
  std::size_t length = seed.size();
  // `length` goes in as the room in the array and comes out as the bytes written, so a key of
  // another size is refused instead of being returned partly filled.
  if (!pkey || EVP_PKEY_get_raw_private_key(pkey.get(), seed.data(), &length) != 1 || length != seed.size()) {
    return std::nullopt;
  }
  return seed;
}

std::optional<PublicKey> PublicKeyOf(const Seed& seed) {
  const PkeyPtr pkey = PrivateKey(seed);
  PublicKey key{};
  std::size_t length = key.size();
  if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), key.data(), &length) != 1 || length != key.size()) {
    return std::nullopt;
  }
  return key;
}

std::optional<Signature> Sign(std::string_view message, const Seed& seed) {
  const PkeyPtr pkey = PrivateKey(seed);
  const MdContextPtr context(EVP_MD_CTX_new());
  if (!pkey || !context) return std::nullopt;
  Signature signature{};
  std::size_t length = signature.size();
  // No digest is named because Ed25519 does its own hashing, and it needs the whole message in one
  // call, so there is no Update step.
  if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      length != signature.size()) {
    return std::nullopt;
  }
  return signature;
}

bool Verify(std::string_view message, const PublicKey& key, const Signature& signature) {
  const PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const MdContextPtr context(EVP_MD_CTX_new());
  if (!pkey || !context) return false;
  // Compared with 1 because a mismatch gives 0 and other errors may give a negative value, which
  // would count as true.
  return EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
         EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace ovl::ed25519
