// The publisher's secret key file: the Ed25519 key in PEM, PKCS#8 without a passphrase ("-----BEGIN PRIVATE
// KEY-----"), the form `openssl genpkey -algorithm ed25519` writes, so that either tool can make or read it.
#pragma once

#include <optional>
#include <string>

#include "records/signed_index.h"

namespace ovl::server {

// Creates `path` with mode 0600 and writes `key` into it. Refuses (French reason) when the path exists,
// even as a dangling link, or when it cannot be created or written; a half-written file is removed.
std::optional<std::string> WriteNewSecretKeyFile(const std::string& path, const SecretKey& key);

struct SecretKeyReading {
  std::optional<SecretKey> key;
  std::string problem;  // French, when `key` is not set
};
// Reads a key file written by WriteNewSecretKeyFile or by openssl; anything but an Ed25519 key is refused.
SecretKeyReading ReadSecretKeyFile(const std::string& path);

}  // namespace ovl::server
