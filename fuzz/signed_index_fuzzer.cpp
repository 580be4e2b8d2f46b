// A server's "index_signe.txt": the strict reader, and the check that accepts an index only under a trusted
// key's signature. The seed corpus holds indexes signed by the key below, so that the fuzzer also explores
// what lies past the signature check.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_utils.h"
#include "base/update_tree.h"
#include "records/signed_index.h"

namespace {

// The seed 1, 2, ..., 32: its public key is the one the corpus was signed with.
const ovl::PublicKey& TrustedKey() {
  static const ovl::PublicKey key = [] {
    ovl::SecretKey secret;
    for (std::size_t i = 0; i < secret.seed.size(); ++i) secret.seed[i] = static_cast<unsigned char>(i + 1);
    const std::optional<ovl::PublicKey> publicKey = ovl::PublicKeyOf(secret);
    if (!publicKey) std::abort();
    return *publicKey;
  }();
  return key;
}

// What every index that reads must hold, whatever bytes it came from.
void CheckReadIndex(std::string_view text, const ovl::SignedIndex& index) {
  if (index.publication == 0 || !text.starts_with(index.signedBytes)) std::abort();
  std::set<std::pair<std::string, std::string>> names;
  for (const ovl::IndexedFile& file : index.files) {
    const bool treeFolder = std::any_of(std::begin(ovl::kTreeFolders), std::end(ovl::kTreeFolders),
                                        [&](const char* folder) { return file.folder == folder; });
    if (!treeFolder || !ovl::IsSafeListedName(file.name)) std::abort();
    if (!names.emplace(file.folder, ovl::LowerAnsi(file.name)).second) std::abort();
    if (index.Find(file.folder, file.name) != &file) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ovl::IndexReading reading = ovl::ReadSignedIndex(text);
  if (reading.index.has_value() != reading.problem.empty()) std::abort();
  if (reading.index) CheckReadIndex(text, *reading.index);

  const ovl::IndexCheck check = ovl::CheckSignedIndex(text, {TrustedKey()}, 1'800'000'000);
  if ((check.fault == ovl::IndexFault::kNone) != check.index.has_value()) std::abort();
  if (check.index) {
    // Accepted: it reads, and a trusted key's signature covers exactly its signed part.
    if (!reading.index || check.index->signedBytes != reading.index->signedBytes) std::abort();
    if (!ovl::SignedByTrustedKey(*check.index, {TrustedKey()})) std::abort();
    CheckReadIndex(text, *check.index);
  }
  return 0;
}
