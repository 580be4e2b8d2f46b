// The publishers' keys an installation trusts: the Ed25519 public keys of section "Cles publiques" of
// URLs_update.txt, and those a distributor builds in. With none, signing plays no part in an update.
#pragma once

#include <string>
#include <vector>

#include "records/signed_index.h"

namespace ovl {

inline constexpr const char* kTrustedKeysSection = "Cles publiques";
inline constexpr int kMaxTrustedKeys = 10;  // Cle0 to Cle9

// The keys built in with the CMake option OVL_TRUSTED_KEYS, as base64 texts, in their order.
std::vector<std::string> BuiltInKeyTexts();

// The key section of one server list file.
struct KeyList {
  std::vector<PublicKey> keys;          // those that read, each once, in their order
  std::vector<std::string> unreadable;  // the entries ("Cle3") whose value is no key
  bool AnyEntry() const { return !keys.empty() || !unreadable.empty(); }
};
// Reads Cle0 to Cle9 of that section of the file `path` (a missing or empty key is only a gap: the next ones
// are still read). Says nothing on the log.
KeyList ReadKeyList(const std::string& path);

// Reads Cle0 to Cle9 of that section of softwareDir + "URLs_update.txt" (a missing or empty key is only a
// gap: the next ones are still read), then `builtIn`, each the standard base64 of a 32-byte raw key. A key
// that does not read is skipped with a line on the log; a key given twice counts once. Empty: the
// installation trusts no key (whether it may then go on unsigned is start-up's decision).
std::vector<PublicKey> LoadTrustedKeys(const std::string& softwareDir,
                                       const std::vector<std::string>& builtIn = BuiltInKeyTexts());

}  // namespace ovl
