/*
 * Builds one list of distinct Ed25519 keys from two sources: the numbered entries of the server
 * list file, then the semicolon-separated texts compiled in. LoadTrustedKeys calls ReadKeyList for
 * the first and parses the second itself, and both go through AddKey, which drops duplicates.
 * ReadKeyList stays silent and returns the names of entries that do not parse, so that
 * LoadTrustedKeys does the logging.
 */
#include "records/trusted_keys.h"

#include <algorithm>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "records/built_in_keys.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

void AddKey(std::vector<PublicKey>& keys, const PublicKey& key) {
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
}

void LogSkipped(const std::string& origin, const std::string& text) {
  OVL_LOG(origin + ": \"" + Cp1252ToUtf8(text) +
          "\" is not a 32-byte Ed25519 public key in standard base64: skipped");
}

}  // namespace

std::vector<std::string> BuiltInKeyTexts() {
  std::vector<std::string> texts;
  const std::string_view all = kBuiltInTrustedKeys;
  std::size_t start = 0;
  while (start < all.size()) {
    // Without the clamp, the last piece would end at npos, and end + 1 would wrap to 0 and start
    // the loop over. "A;;B" gives the ends 1, 2 and 4: "A", an empty piece that is dropped, then
    // "B".
    const std::size_t end = std::min(all.find(';', start), all.size());
    if (end > start) texts.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return texts;
}

KeyList ReadKeyList(const std::string& path) {
  KeyList list;
  for (int n = 0; n < kMaxTrustedKeys; ++n) {
    const std::string name = "Cle" + std::to_string(n);
    const std::string text = GetProfileString(path, kTrustedKeysSection, name);
    if (text.empty()) continue;
    if (const std::optional<PublicKey> key = ParsePublicKey(text)) {
      AddKey(list.keys, *key);
    } else {
      list.unreadable.push_back(name);
    }
  }
  return list;
}

std::vector<PublicKey> LoadTrustedKeys(const std::string& softwareDir,
                                       const std::vector<std::string>& builtIn) {
  const std::string path = softwareDir + kServerListFile;
  const KeyList list = ReadKeyList(path);
  // The list holds entry names alone, so the value is read from the file again for the log.
  for (const std::string& name : list.unreadable) {
    LogSkipped(path + " [" + kTrustedKeysSection + "] " + name,
               GetProfileString(path, kTrustedKeysSection, name));
  }
  std::vector<PublicKey> keys = list.keys;
  for (const std::string& text : builtIn) {
    if (const std::optional<PublicKey> key = ParsePublicKey(text)) {
      AddKey(keys, *key);
    } else {
      LogSkipped("built-in key", text);
    }
  }
  if (!keys.empty())
    OVL_LOG(std::to_string(keys.size()) + " trusted key(s): only signed updates are accepted");
  return keys;
}

}  // namespace ovl
