#include "engine/download_selection.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "base/log.h"
#include "base/text_utils.h"
#include "base/update_tree.h"

namespace ovl {
namespace {

// What a size text without a number counts for.
constexpr long long kSizeWithoutNumber = 5;
// Sizes come from the server: the running sum stays far from overflowing whatever they say.
constexpr long long kSumBound = 1'000'000'000'000'000'000LL;

const std::string& FieldAt(const std::vector<std::string>& list, int index) {
  static const std::string kEmpty;
  return index < static_cast<int>(list.size()) ? list[index] : kEmpty;
}

}  // namespace

DownloadSelection SelectDownloads(const LocalListing& local, const net::ServerListing& remote) {
  std::unordered_map<std::string, int> firstLocal;
  firstLocal.reserve(local.names.size());
  for (int j = 0; j < local.Count(); ++j) firstLocal.emplace(local.names[j], j);

  DownloadSelection selection;
  long long totalKo = 0;
  for (int i = 0; i < remote.Count(); ++i) {
    const std::string& name = remote.names[i];
    const std::string shown = Cp1252ToUtf8(name);
    if (!IsSafeListedName(name)) {
      OVL_LOG("Skipped unsafe listed name \"" + shown + "\"");
      continue;
    }
    const std::string lowered = LowerAnsi(name);
    if (lowered == "version.txt" || lowered == "haut.htm") {
      OVL_LOG("Skipped " + shown + ": never downloaded by a comparison");
      continue;
    }
    const std::string& remoteChecksum = FieldAt(remote.checksums, i);
    const auto found = firstLocal.find(lowered);
    if (found != firstLocal.end() && local.checksums[found->second] == remoteChecksum) {
      OVL_LOG("Up to date: " + shown + " (checksum " + Cp1252ToUtf8(remoteChecksum) + ")");
      continue;
    }
    const long long size = ScanLeadingInt(FieldAt(remote.sizes, i)).value_or(kSizeWithoutNumber);
    totalKo = std::clamp(totalKo + size / 1000, -kSumBound, kSumBound);
    selection.downloadList.push_back(name);
    ++selection.fileCount;
    if (found == firstLocal.end()) {
      OVL_LOG("Selected " + shown + ": no local file");
    } else {
      OVL_LOG("Selected " + shown + ": local checksum " + local.checksums[found->second] +
              ", server checksum " + Cp1252ToUtf8(remoteChecksum));
    }
  }
  // A sum beyond what the counter holds is kept at its limit.
  selection.totalKo = static_cast<int>(std::clamp<long long>(totalKo, INT_MIN, INT_MAX));
  return selection;
}

}  // namespace ovl
