#include "engine/download_selection.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "platform/file_replace.h"
#include "records/publication_record.h"

namespace ovl {
namespace {

// Sizes come from the server: the running sum stays far from overflowing whatever they say.
constexpr std::int64_t kSumBound = 1'000'000'000'000'000'000LL;

constexpr const char* kSelfName = "ovlupdate.exe";
constexpr const char* kRetiredManifestName = "version.txt";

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
  for (const char* owned : {kVersionsFile, kSettingsFile, kTempDownload, kSelfUpdateFile, kRadioPage,
                            kRetiredManifestName, kPublicationRecordFile}) {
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

DownloadSelection SelectDownloads(const LocalListing& local, const net::ServerListing& remote, Batch batch,
                                  const std::optional<SignedIndex>& index) {
  std::unordered_map<std::string, int> firstLocal;
  firstLocal.reserve(local.names.size());
  for (int j = 0; j < local.Count(); ++j) firstLocal.emplace(local.names[j], j);

  DownloadSelection selection;
  std::int64_t totalKo = 0;
  std::int64_t totalBytes = 0;
  for (int i = 0; i < remote.Count(); ++i) {
    const std::string& name = remote.names[i];
    const std::string shown = Cp1252ToUtf8(name);
    if (!IsSafeListedName(name)) {
      OVL_LOG("Skipped unsafe listed name \"" + shown + "\"");
      continue;
    }
    if (IsOwnedFileName(name, batch)) {
      OVL_LOG("Skipped " + shown + ": a file of the update manager's own, never taken from a server");
      continue;
    }
    // What the publisher did not sign is no part of the update, whatever its listing says: a path attacker
    // or a mirror could add anything there. Leaving it out keeps the update whole, so the run goes on.
    const IndexedFile* indexed = index ? index->Find(TreeFolderOf(batch), name) : nullptr;
    if (index && indexed == nullptr) {
      OVL_LOG("Skipped " + shown + ": not in the signed index, never fetched");
      continue;
    }
    const std::string lowered = LowerAnsi(name);
    const std::string& remoteChecksum = FieldAt(remote.checksums, i);
    const auto found = firstLocal.find(lowered);
    if (found != firstLocal.end() && local.checksums[found->second] == remoteChecksum) {
      OVL_LOG("Up to date: " + shown + " (checksum " + Cp1252ToUtf8(remoteChecksum) + ")");
      continue;
    }
    const std::string& sizeText = FieldAt(remote.sizes, i);
    const std::optional<std::uint64_t> size = indexed ? indexed->size : ListedSize(sizeText);
    const std::optional<std::uint32_t> checksum = ListedChecksum(remoteChecksum);
    if (!size || !checksum) {
      OVL_LOG("Cannot verify " + shown + ": listed size \"" + Cp1252ToUtf8(sizeText) + "\", checksum \"" +
              Cp1252ToUtf8(remoteChecksum) + "\"");
      selection.unverifiable.push_back(name);
      continue;
    }
    totalKo = std::min(totalKo + static_cast<std::int64_t>(std::min<std::uint64_t>(*size / 1000, kSumBound)),
                       kSumBound);
    totalBytes = std::min(totalBytes + static_cast<std::int64_t>(std::min<std::uint64_t>(*size, kSumBound)),
                          kSumBound);
    selection.downloadList.push_back(name);
    selection.sizes.push_back(*size);
    selection.checksums.push_back(*checksum);
    if (indexed) selection.sha256s.push_back(indexed->sha256);
    ++selection.fileCount;
    if (found == firstLocal.end()) {
      OVL_LOG("Selected " + shown + ": no local file");
    } else {
      OVL_LOG("Selected " + shown + ": local checksum " + local.checksums[found->second] +
              ", server checksum " + Cp1252ToUtf8(remoteChecksum));
    }
  }
  selection.totalKo = totalKo;
  selection.totalBytes = totalBytes;
  return selection;
}

}  // namespace ovl
