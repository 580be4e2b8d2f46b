// SHA-256 by the build's crypto library (libcrypto on Linux, libgcrypt on Windows; both use the processor's
// SHA instructions where there are some), fed piece by piece so that a body can be hashed while it is
// received, and whole files read in pieces.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ovl {

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything fed since construction or the last Final, after which the hash starts afresh.
  // Nothing when the library failed at any step: a digest that cannot be trusted is never given.
  std::optional<Sha256Digest> Final();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  bool failed_ = false;
};

// The digest of a byte string; nothing only when the library fails.
std::optional<Sha256Digest> Sha256Of(std::string_view bytes);

struct FileSha256 {
  std::uint64_t size = 0;  // bytes read while hashing
  Sha256Digest digest{};
};

// A file's SHA-256, read in pieces; nothing when it cannot be read to its end.
std::optional<FileSha256> Sha256OfFile(const std::string& path);

// 64 lower-case hexadecimal digits.
std::string Sha256Hex(const Sha256Digest& digest);
// Exactly 64 lower-case hexadecimal digits, the form Sha256Hex writes; nothing otherwise.
std::optional<Sha256Digest> ParseSha256Hex(std::string_view text);

}  // namespace ovl
