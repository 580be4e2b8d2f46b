/*
 * Turns an Ed25519 seed into a PEM key file and back through libcrypto. WriteNewSecretKeyFile
 * encodes the key in memory before it creates the file, and ReadSecretKeyFile loads a file of
 * limited size and takes the seed out again. Both report a failure as French text for the
 * operator.
 */
#include "server/secret_key_file.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/file_pieces.h"
#include "platform/private_file.h"

namespace ovl::server {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// Large enough for any PEM key; a bigger file is no key of ours.
constexpr std::size_t kMaxKeyFile = 64 * 1024;

// Refuses an encrypted key at once instead of asking for its passphrase on the terminal.
int NoPassphrase(char*, int, int, void*) {
  return 0;
}

std::optional<std::string> Pem(const SecretKey& key) {
  const PkeyPtr pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
  const BioPtr bio(BIO_new(BIO_s_mem()));
  if (!pkey || !bio ||
      PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return std::nullopt;
  }
  char* data = nullptr;
  // The bytes belong to `bio`, so they are copied before it is freed on return.
  const long size = BIO_get_mem_data(bio.get(), &data);
  if (size <= 0 || data == nullptr) return std::nullopt;
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// An empty result means success; a value is the reason for the failure.
std::optional<std::string> WriteNewSecretKeyFile(const std::string& path, const SecretKey& key) {
  const std::optional<std::string> pem = Pem(key);
  if (!pem) return "échec de l'écriture de la clé (libcrypto)";
  const platform::PrivateFileWriting writing = platform::WriteNewPrivateFile(path, *pem);
  switch (writing.fault) {
    case platform::PrivateFileFault::kNone:
      return std::nullopt;
    case platform::PrivateFileFault::kExists:
      return path + " existe déjà : une clé n'est jamais remplacée";
    case platform::PrivateFileFault::kCreate:
      return "impossible de créer " + path + " : " + std::strerror(writing.error);
    case platform::PrivateFileFault::kWrite:
      break;
  }
  return "impossible d'écrire " + path + " : " + std::strerror(writing.error);
}

SecretKeyReading ReadSecretKeyFile(const std::string& path) {
  std::string text;
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return {std::nullopt, path + " : " + std::strerror(errno)};
  char buffer[4096];
  std::size_t size = 0;
  // The limit is tested before each append, so a file of exactly 65536 bytes is still read whole,
  // and a larger one stops after at most one more buffer, at 69632 bytes.
  while ((size = std::fread(buffer, 1, sizeof buffer, file.get())) > 0 && text.size() <= kMaxKeyFile) {
    text.append(buffer, size);
  }
  if (std::ferror(file.get()) || text.size() > kMaxKeyFile) {
    return {std::nullopt, path + " : fichier de clé illisible"};
  }
  // The BIO reads `text` in place, so `text` must outlive it; the size limit above keeps the cast
  // to int in range.
  const BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  const PkeyPtr pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
  if (!pkey || EVP_PKEY_get_base_id(pkey.get()) != EVP_PKEY_ED25519) {
    return {std::nullopt,
            path + " : pas une clé secrète Ed25519 au format PEM (PKCS#8, sans phrase secrète)"};
  }
  SecretKey key;
  std::size_t length = key.seed.size();
  // `length` goes in as the room available and comes back as the bytes written, which must fill
  // the seed exactly.
  if (EVP_PKEY_get_raw_private_key(pkey.get(), key.seed.data(), &length) != 1 || length != key.seed.size()) {
    return {std::nullopt, path + " : clé Ed25519 illisible"};
  }
  return {key, {}};
}

}  // namespace ovl::server
