/*
 * Implements Sha256 over a libcrypto digest context. The constructor and Final both leave the
 * context ready for input, Update feeds it, and failed_ carries an error from any step to the next
 * Final, which then gives no digest.
 */
#include <openssl/evp.h>

#include "base/sha256.h"

namespace ovl {

struct Sha256::Context {
  struct Deleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  std::unique_ptr<EVP_MD_CTX, Deleter> evp{EVP_MD_CTX_new()};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  failed_ = !context_->evp || EVP_DigestInit_ex(context_->evp.get(), EVP_sha256(), nullptr) != 1;
}

// Defaulted here because deleting a Context needs its full definition, which the header does not
// have.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(const void* data, std::size_t size) {
  // An empty piece returns before `data` is used, so its pointer may be null.
  if (failed_ || size == 0) return;
  failed_ = EVP_DigestUpdate(context_->evp.get(), data, size) != 1;
}

std::optional<Sha256Digest> Sha256::Final() {
  Sha256Digest digest{};
  unsigned int length = 0;
  const bool good = !failed_ && EVP_DigestFinal_ex(context_->evp.get(), digest.data(), &length) == 1 &&
                    length == digest.size();
  // Done even after a failure, so one bad digest does not spoil the next; `good` was settled
  // beforehand.
  failed_ = !context_->evp || EVP_DigestInit_ex(context_->evp.get(), EVP_sha256(), nullptr) != 1;
  if (!good) return std::nullopt;
  return digest;
}

}  // namespace ovl
