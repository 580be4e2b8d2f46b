// The signed index of an update tree, "index_signe.txt" at its root: what the publisher vouches for (the
// exact bytes of versions.txt and every file of the tree's folders, by size and SHA-256), a publication
// number that only grows, an optional expiry, and Ed25519 signatures over all of it. The publisher writes it
// and the update manager trusts nothing a server sends unless it matches an index signed by a trusted key.
//
// The text, Windows-1252 bytes, every line ended by a single LF (no CR anywhere), in this order:
//
//   format 1
//   publication 1718000000
//   expire 2027-01-31T00:00:00Z                 (optional; UTC)
//   versions 245 <sha256>                       (size and SHA-256 of versions.txt)
//   fichier 1234 <sha256> liste_radio/fip.htm   (zero or more; size, SHA-256, folder and name)
//   signature <public key> <signature>          (one or more)
//
// Numbers are decimal without leading zeros; a SHA-256 is 64 lower-case hexadecimal digits; keys and
// signatures are standard base64 (with its padding) of the 32-byte raw Ed25519 public key and of the 64-byte
// signature. A file's path runs from after its SHA-256 to the end of the line, so that a name may hold any
// byte a listing allows, spaces included: the folder is everything up to the last '/' and must be one of the
// tree's folders; the name is the rest. A file appears once, names compared without regard to case. Each
// signature covers the exact bytes of the index before its first signature line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"

namespace ovl {

// At the tree's root, beside versions.txt.
inline constexpr const char* kSignedIndexName = "index_signe.txt";

// The largest index read: each file takes a line of about 120 bytes, so this covers some 70,000 files. Past
// it a server's answer is refused before it is held whole.
inline constexpr std::size_t kMaxSignedIndexBytes = 8u * 1024 * 1024;

using PublicKey = std::array<unsigned char, 32>;
using IndexSignatureBytes = std::array<unsigned char, 64>;

// An Ed25519 secret key as its 32-byte seed (RFC 8032).
struct SecretKey {
  std::array<unsigned char, 32> seed{};
};

// A public key from its standard base64 text (44 characters, one '='); nothing for anything else.
std::optional<PublicKey> ParsePublicKey(std::string_view base64);
std::string FormatPublicKey(const PublicKey& key);
// A new secret key from the system's random source; nothing when libcrypto fails.
std::optional<SecretKey> GenerateSecretKey();
// The public key of a secret key; nothing when libcrypto fails.
std::optional<PublicKey> PublicKeyOf(const SecretKey& key);

struct IndexedFile {
  std::string folder;  // one of kTreeFolders, with its final '/'
  std::string name;
  std::uint64_t size = 0;
  Sha256Digest sha256{};
};

struct IndexSignature {
  PublicKey key{};
  IndexSignatureBytes signature{};
};

struct SignedIndex {
  std::uint64_t publication = 0;
  std::optional<std::int64_t> expires;  // seconds since 1970-01-01T00:00:00Z
  std::uint64_t versionsSize = 0;
  Sha256Digest versionsSha256{};
  std::vector<IndexedFile> files;  // in the order of the text
  std::vector<IndexSignature> signatures;
  std::string signedBytes;  // what the signatures cover: the text before the first signature line

  // The file of that folder ("soft/", …, as in kTreeFolders) and name, bytes compared exactly; null when
  // the index does not name it.
  const IndexedFile* Find(std::string_view folder, std::string_view name) const;
  // Whether these are the exact bytes of versions.txt the index binds.
  bool BindsVersions(std::string_view versionsBytes) const;
};

// Strict reading (of at most kMaxSignedIndexBytes). `problem` is empty when `index` is set; otherwise it
// says, in French, on which line and what is wrong (for the operator and the --verbose log). An index without
// signatures reads; accepting it does not.
struct IndexReading {
  std::optional<SignedIndex> index;
  std::string problem;
};
IndexReading ReadSignedIndex(std::string_view text);

// The index text for `content` (its signatures and signedBytes are ignored), signed by each of `keys` in
// order. `problem` (French) is set, and `text` empty, when the content cannot be written in the format (a
// folder outside the tree, a name a listing could not carry, a file named twice, a publication number of 0,
// an expiry outside the years 1970 to 9999), when `keys` is empty, or when signing fails.
struct IndexWriting {
  std::string text;
  std::string problem;
};
IndexWriting WriteSignedIndex(const SignedIndex& content, const std::vector<SecretKey>& keys);

// Why an index is not accepted.
enum class IndexFault {
  kNone,
  kMalformed,           // does not read (ReadSignedIndex's problem)
  kNoTrustedSignature,  // no valid signature by any of the trusted keys (none at all included)
  kExpired,             // its expiry is not later than now
};

struct IndexCheck {
  IndexFault fault = IndexFault::kNone;
  std::string detail;                // French, for the log; empty when accepted
  std::optional<SignedIndex> index;  // set when accepted
};

// Accepts `text` when it is no larger than kMaxSignedIndexBytes, one of its signatures is a valid one by a
// key of `trusted` over the part before the first signature line, it reads strictly, and it has not expired
// at `now` (seconds since 1970 UTC). Signatures by other keys are ignored. The signatures are checked first:
// what no trusted key signed is refused without being read.
IndexCheck CheckSignedIndex(std::string_view text, const std::vector<PublicKey>& trusted, std::int64_t now);

// Whether one of the index's signatures is a valid one by a key of `trusted`.
bool SignedByTrustedKey(const SignedIndex& index, const std::vector<PublicKey>& trusted);
// The keys whose signature on the index is valid, trusted or not.
std::vector<PublicKey> ValidSigners(const SignedIndex& index);
// Whether the index has expired at `now`: it has an expiry and `now` is that moment or later.
bool HasExpired(const SignedIndex& index, std::int64_t now);
// The expiry as written in the index: "2027-01-31T00:00:00Z".
std::string FormatIndexTime(std::int64_t moment);

}  // namespace ovl
