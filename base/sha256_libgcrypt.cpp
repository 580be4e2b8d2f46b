/*
 * Computes SHA-256 through a libgcrypt handle: the constructor opens it, Update feeds it, and
 * Final returns the digest and readies the handle for another message. If the library or the
 * handle cannot be had, failed_ makes Update do nothing and Final give nothing.
 */
#include <gcrypt.h>

#include <algorithm>

#include "base/libgcrypt_start.h"
#include "base/sha256.h"

namespace ovl {

struct Sha256::Context {
  gcry_md_hd_t handle = nullptr;
  ~Context() { gcry_md_close(handle); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  failed_ = !LibgcryptReady() || gcry_md_open(&context_->handle, GCRY_MD_SHA256, 0) != 0;
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, std::size_t size) {
  if (failed_ || size == 0) return;
  gcry_md_write(context_->handle, data, size);
}

std::optional<Sha256Digest> Sha256::Final() {
  if (failed_) return std::nullopt;
  // The result lies in memory of the handle, so it is copied out before the reset.
  const unsigned char* const result = gcry_md_read(context_->handle, GCRY_MD_SHA256);
  Sha256Digest digest{};
  if (result != nullptr) std::copy_n(result, digest.size(), digest.begin());
  gcry_md_reset(context_->handle);
  if (result == nullptr) return std::nullopt;
  return digest;
}

}  // namespace ovl
