/*
 * Looks at the key list a tree ships in its soft folder and returns the reason to refuse it, or
 * nothing. A list passes when at least one of its keys is among the signers.
 */
#include "server/shipped_keys.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/paths.h"
#include "platform/file_replace.h"
#include "records/trusted_keys.h"

namespace ovl::server {

std::optional<std::string> ShippedKeyListProblem(const std::string& root,
                                                 const std::vector<PublicKey>& signers,
                                                 std::vector<std::string>& unreadable) {
  const std::string folder = root + "/soft/";
  const std::string name = platform::ResolveExistingName(folder, kServerListFile);
  std::error_code error;
  // A tree without a list has nothing to check; `unreadable` is then left as the caller passed it.
  if (!std::filesystem::exists(folder + name, error)) return std::nullopt;
  const KeyList list = ReadKeyList(folder + name);
  unreadable = list.unreadable;
  const std::string shown = "soft/" + name;
  if (list.keys.empty()) {
    return shown + " : aucune clé lisible dans [" + kTrustedKeysSection +
           "] ; les installations qui le recevraient refuseraient toute mise à jour";
  }
  // One match is enough: a list of keys A and B passes when B and C sign.
  const bool signerListed = std::any_of(list.keys.begin(), list.keys.end(), [&](const PublicKey& key) {
    return std::find(signers.begin(), signers.end(), key) != signers.end();
  });
  if (!signerListed) {
    return shown +
           " : aucune de ses clés ne signe cet index ; les installations qui le recevraient refuseraient "
           "les publications suivantes";
  }
  return std::nullopt;
}

}  // namespace ovl::server
