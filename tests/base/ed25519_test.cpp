/*
 * Checks key derivation, signing and verification, first against fixed vectors, then with freshly
 * generated keys. The vectors pin the exact bytes, while the generated keys show that a signature
 * holds for one message under one key and for no altered form tried here.
 */
#include "base/ed25519.h"

#include <gtest/gtest.h>

#include <string>

#include "base/sha256.h"

namespace ovl::ed25519 {
namespace {

// Reads two digits per byte, so 9d gives 157. The text must hold at least 2 * N digits: a shorter
// one throws, and digits beyond that are ignored.
template <std::size_t N>
std::array<unsigned char, N> FromHex(std::string_view hex) {
  std::array<unsigned char, N> bytes{};
  for (std::size_t i = 0; i < N; ++i)
    bytes[i] = static_cast<unsigned char>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  return bytes;
}

// RFC 8032, 7.1, tests 1 and 2: whichever library the build uses must give these exact keys and signatures.
TEST(Ed25519Test, KnownKeysAndSignatures) {
  const struct {
    std::string seed, publicKey, message, signature;
  } cases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf"
       "5f0595b"
       "be24655141438e7a100b"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "\x72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2"
       "eaeb4302a"
       "eeb00d291612bb0c00"},
  };
  for (const auto& c : cases) {
    const Seed seed = FromHex<32>(c.seed);
    // The results are optional values, and an empty one compares unequal to any key or signature,
    // so a failed call fails the check too.
    EXPECT_EQ(PublicKeyOf(seed), FromHex<32>(c.publicKey)) << c.seed;
    EXPECT_EQ(Sign(c.message, seed), FromHex<64>(c.signature)) << c.seed;
    EXPECT_TRUE(Verify(c.message, FromHex<32>(c.publicKey), FromHex<64>(c.signature))) << c.seed;
  }
}

TEST(Ed25519Test, OnlyTheSignedMessageUnderItsKeyVerifies) {
  const std::optional<Seed> seed = GenerateSeed();
  const std::optional<Seed> other = GenerateSeed();
  ASSERT_TRUE(seed && other);
  EXPECT_NE(*seed, *other);
  const std::optional<PublicKey> key = PublicKeyOf(*seed);
  const std::optional<PublicKey> otherKey = PublicKeyOf(*other);
  const std::string message = "versions 245\n";
  const std::optional<Signature> signature = Sign(message, *seed);
  ASSERT_TRUE(key && otherKey && signature);
  EXPECT_TRUE(Verify(message, *key, *signature));
  EXPECT_FALSE(Verify(message, *otherKey, *signature));
  EXPECT_FALSE(Verify("versions 246\n", *key, *signature));
  // A signature is two halves of 32 bytes, and these are the first and last bits of each. Bit 511
  // is the top bit of byte 63. Every pass starts from a new copy, so exactly one bit differs.
  for (const std::size_t bit : {0u, 255u, 256u, 511u}) {
    Signature changed = *signature;
    changed[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    EXPECT_FALSE(Verify(message, *key, changed)) << bit;
  }
}

}  // namespace
}  // namespace ovl::ed25519
