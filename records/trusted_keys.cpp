#include "records/trusted_keys.h"

#include <algorithm>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "records/built_in_keys.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

void AddKey(std::vector<PublicKey>& keys, const std::string& text, const std::string& origin) {
  const std::optional<PublicKey> key = ParsePublicKey(text);
  if (!key) {
    OVL_LOG(origin + ": \"" + Cp1252ToUtf8(text) +
            "\" is not a 32-byte Ed25519 public key in standard base64: skipped");
    return;
  }
  if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
}

}  // namespace

std::vector<std::string> BuiltInKeyTexts() {
  std::vector<std::string> texts;
  const std::string_view all = kBuiltInTrustedKeys;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = std::min(all.find(';', start), all.size());
    if (end > start) texts.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

std::vector<PublicKey> LoadTrustedKeys(const std::string& softwareDir,
                                       const std::vector<std::string>& builtIn) {
  const std::string path = softwareDir + kServerListFile;
  std::vector<PublicKey> keys;
  for (int n = 0; n < kMaxTrustedKeys; ++n) {
    const std::string name = "Cle" + std::to_string(n);
    const std::string text = GetProfileString(path, kTrustedKeysSection, name);
    if (!text.empty()) AddKey(keys, text, path + " [" + kTrustedKeysSection + "] " + name);
  }
  for (const std::string& text : builtIn) AddKey(keys, text, "built-in key");
  if (!keys.empty())
    OVL_LOG(std::to_string(keys.size()) + " trusted key(s): only signed updates are accepted");
  return keys;
}

}  // namespace ovl
