#include "engine/download_selection.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/file_replace.h"

namespace ovl {
namespace {

// Sizes come from the server: the running sum stays far from overflowing whatever they say.
constexpr std::int64_t kSumBound = 1'000'000'000'000'000'000LL;

const std::string& FieldAt(const std::vector<std::string>& list, int index) {
  static const std::string kEmpty;
  return index < static_cast<int>(list.size()) ? list[index] : kEmpty;
}

}  // namespace

std::optional<std::uint64_t> ListedSize(std::string_view text) {
  const std::optional<long long> size = ScanLeadingInt(text);
  if (!size || *size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*size);
}

std::optional<std::uint32_t> ListedChecksum(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

bool IsOwnedFileName(std::string_view name, Batch batch) {
  const std::string lowered = LowerAnsi(name);
  // Compared without regard to case: the local file found under any spelling would be the one replaced.
  for (const char* owned : kOwnedFileNames) {
    if (lowered == LowerAnsi(owned)) return true;
  }
  if (platform::IsReplacementTempName(name)) return true;
  // The new update manager comes with the software only; from any other folder it would be set aside to
  // replace the updater all the same.
  return batch != Batch::Software && lowered == kSelfName;
}

const char* TreeFolderOf(Batch batch) {
  switch (batch) {
    case Batch::Radios:
      return kRadioListFolder;
    case Batch::Logos:
      return kLogoFolder;
    case Batch::Software:
      break;
  }
  return kSoftwareFolder;
}

namespace {

// Counts a selected file in the batch: its size is added to the totals, bounded whatever a server says.
void AddSelected(DownloadSelection& selection, const std::string& name, std::uint64_t size,
                 std::uint32_t checksum) {
  selection.totalKo =
      std::min(selection.totalKo + static_cast<std::int64_t>(std::min<std::uint64_t>(size / 1000, kSumBound)),
               kSumBound);
  selection.totalBytes = std::min(
      selection.totalBytes + static_cast<std::int64_t>(std::min<std::uint64_t>(size, kSumBound)), kSumBound);
  selection.downloadList.push_back(name);
  selection.sizes.push_back(size);
  selection.checksums.push_back(checksum);
  ++selection.fileCount;
}

std::unordered_map<std::string, int> FirstLocalByName(const LocalListing& local) {
  std::unordered_map<std::string, int> firstLocal;
  firstLocal.reserve(local.names.size());
  for (int j = 0; j < local.Count(); ++j) firstLocal.emplace(local.names[j], j);
  return firstLocal;
}

// Whether a name may be taken from a server into the batch's folder; logs why not.
bool MayBeFetched(const std::string& name, Batch batch) {
  if (!IsSafeListedName(name)) {
    OVL_LOG("Skipped unsafe name \"" + Cp1252ToUtf8(name) + "\"");
    return false;
  }
  if (IsOwnedFileName(name, batch)) {
    OVL_LOG("Skipped " + Cp1252ToUtf8(name) +
            ": a file of the update manager's own, never taken from a server");
    return false;
  }
  return true;
}

// Whether the local file at `j` has the signed size and SHA-256 (a file the scan could not read has not).
bool HoldsSignedBytes(const LocalListing& local, int j, const IndexedFile& file) {
  if (static_cast<std::size_t>(j) >= local.sha256s.size() || !local.sha256s[j]) return false;
  return local.sha256s[j]->size == file.size && local.sha256s[j]->digest == file.sha256;
}

DownloadSelection SelectListedDownloads(const LocalListing& local, const net::ServerListing& remote,
                                        Batch batch) {
  const std::unordered_map<std::string, int> firstLocal = FirstLocalByName(local);
  DownloadSelection selection;
  for (int i = 0; i < remote.Count(); ++i) {
    const std::string& name = remote.names[i];
    if (!MayBeFetched(name, batch)) continue;
    const std::string shown = Cp1252ToUtf8(name);
    const std::string& remoteChecksum = FieldAt(remote.checksums, i);
    const auto found = firstLocal.find(LowerAnsi(name));
    if (found != firstLocal.end() && local.checksums[found->second] == remoteChecksum) {
      OVL_LOG("Up to date: " + shown + " (checksum " + Cp1252ToUtf8(remoteChecksum) + ")");
      continue;
    }
    const std::string& sizeText = FieldAt(remote.sizes, i);
    const std::optional<std::uint64_t> size = ListedSize(sizeText);
    const std::optional<std::uint32_t> checksum = ListedChecksum(remoteChecksum);
    if (!size || !checksum) {
      OVL_LOG("Cannot verify " + shown + ": listed size \"" + Cp1252ToUtf8(sizeText) + "\", checksum \"" +
              Cp1252ToUtf8(remoteChecksum) + "\"");
      selection.unverifiable.push_back(name);
      continue;
    }
    AddSelected(selection, name, *size, *checksum);
    if (found == firstLocal.end()) {
      OVL_LOG("Selected " + shown + ": no local file");
    } else {
      OVL_LOG("Selected " + shown + ": local checksum " + local.checksums[found->second] +
              ", server checksum " + Cp1252ToUtf8(remoteChecksum));
    }
  }
  return selection;
}

// The listing cannot keep a signed file from the batch, nor vouch for a local one: a mirror would otherwise
// hold a user on an old file by listing that file's checksum, or by leaving the entry out.
DownloadSelection SelectSignedDownloads(const LocalListing& local, const net::ServerListing& remote,
                                        Batch batch, const SignedIndex& index) {
  const std::string_view folder = TreeFolderOf(batch);
  std::unordered_set<std::string_view> signedNames;
  for (const IndexedFile& file : index.files) {
    if (file.folder == folder) signedNames.insert(file.name);
  }
  // What the publisher did not sign is no part of the update, whatever its listing says: a path attacker
  // or a mirror could add anything there. Leaving it out keeps the update whole, so the run goes on.
  for (const std::string& name : remote.names) {
    if (!signedNames.contains(name)) {
      OVL_LOG("Skipped " + Cp1252ToUtf8(name) + ": not in the signed index, never fetched");
    }
  }

  const std::unordered_map<std::string, int> firstLocal = FirstLocalByName(local);
  DownloadSelection selection;
  for (const IndexedFile& file : index.files) {
    if (file.folder != folder || !MayBeFetched(file.name, batch)) continue;
    const std::string shown = Cp1252ToUtf8(file.name);
    const auto found = firstLocal.find(LowerAnsi(file.name));
    if (found != firstLocal.end() && HoldsSignedBytes(local, found->second, file)) {
      OVL_LOG("Up to date: " + shown + " (the signed size and SHA-256)");
      continue;
    }
    // The listing's checksum plays no part: the SHA-256 checks the bytes, and a listing that lied about
    // it would otherwise keep the signed file out.
    AddSelected(selection, file.name, file.size, 0);
    selection.sha256s.push_back(file.sha256);
    OVL_LOG("Selected " + shown +
            (found == firstLocal.end() ? ": no local file" : ": the local file is not the signed one"));
  }
  return selection;
}

}  // namespace

DownloadSelection SelectDownloads(const LocalListing& local, const net::ServerListing& remote, Batch batch,
                                  const std::optional<SignedIndex>& index) {
  return index ? SelectSignedDownloads(local, remote, batch, *index)
               : SelectListedDownloads(local, remote, batch);
}

}  // namespace ovl
