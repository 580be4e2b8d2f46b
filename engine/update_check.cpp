#include "engine/update_check.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "platform/process.h"
#include "records/dates.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr int kManifestSeconds = 2;

std::int64_t LocalMoment(const std::string& path, const char* section) {
  const std::string date = GetProfileString(path, section, "Date");
  // A local date that does not read counts as never installed, so that the server's item is offered again.
  return VersionDateMoment(date).value_or(NeverInstalled());
}

enum class Refusal { kNone, kNoAnswer, kManifest, kSignedIndex };

struct Checked {
  std::optional<Offer> offer;
  Refusal refusal = Refusal::kNone;
};

// The server's index, when it is accepted for `manifestBytes`; the reason on the log otherwise.
std::optional<SignedIndex> AcceptIndex(const std::string& serverUrl, std::string_view manifestBytes,
                                       const ServerAccess& access, const IndexTrust& trust,
                                       Refusal& refusal) {
  const std::string url = serverUrl + "/" + kSignedIndexName;
  const net::TimedAnswer answer =
      net::FetchPageBytes(url, access.agent, access.timing.AttemptLimit(kManifestSeconds));
  if (!answer.inTime) {
    OVL_LOG("signed index " + url + ": no answer in time");
    refusal = Refusal::kNoAnswer;
    return std::nullopt;
  }
  refusal = Refusal::kSignedIndex;
  if (!answer.text) {
    OVL_LOG("server " + serverUrl + " refused: it has no signed index " + kSignedIndexName);
    return std::nullopt;
  }
  IndexCheck check = CheckSignedIndex(*answer.text, trust.keys, platform::Now());
  if (check.fault != IndexFault::kNone) {
    OVL_LOG("server " + serverUrl + " refused: " + kSignedIndexName + ": " + check.detail);
    return std::nullopt;
  }
  const SignedIndex& index = *check.index;
  if (index.publication < trust.lastPublication) {
    OVL_LOG("server " + serverUrl + " refused: " + kSignedIndexName + ": publication " +
            std::to_string(index.publication) + " older than the last one accepted, " +
            std::to_string(trust.lastPublication));
    return std::nullopt;
  }
  if (!index.BindsVersions(manifestBytes)) {
    OVL_LOG("server " + serverUrl + " refused: its " + kManifestName + " (" +
            std::to_string(manifestBytes.size()) + " bytes) is not the one " + kSignedIndexName + " binds (" +
            std::to_string(index.versionsSize) + " bytes)");
    return std::nullopt;
  }
  refusal = Refusal::kNone;
  OVL_LOG("signed index of " + serverUrl + ": publication " + std::to_string(index.publication) +
          " accepted, " + std::to_string(index.files.size()) + " file(s)");
  return std::move(check.index);
}

Checked Check(const std::string& softwareDir, const std::string& serverUrl, const ServerAccess& access,
              const IndexTrust& trust) {
  const std::string localPath = softwareDir + kVersionsFile;
  const std::int64_t localSoftware = LocalMoment(localPath, kSoftwareSection);
  const std::int64_t localRadioList = LocalMoment(localPath, kRadioListSection);

  const std::string url = serverUrl + "/" + kManifestName;
  const std::chrono::milliseconds limit = access.timing.AttemptLimit(kManifestSeconds);
  Offer offer;
  offer.serverUrl = serverUrl;
  std::optional<std::string> text;
  if (trust.keys.empty()) {
    text = net::FetchPage(url, access.agent, limit);
  } else {
    // The index binds the bytes as served; the manifest is read from the same bytes, its line ends made
    // CR LF as the unsigned fetch makes them.
    net::TimedAnswer answer = net::FetchPageBytes(url, access.agent, limit);
    if (answer.inTime && answer.text) {
      Refusal refusal = Refusal::kNone;
      offer.index = AcceptIndex(serverUrl, *answer.text, access, trust, refusal);
      if (!offer.index) return {std::nullopt, refusal};
      text = net::NormaliseLines(*answer.text);
    } else if (answer.inTime) {
      text = std::string();  // no manifest: as the unsigned fetch, "no version found"
    }
  }
  if (!text) {
    OVL_LOG("manifest " + url + ": no answer in time");
    return {std::nullopt, Refusal::kNoAnswer};
  }
  if (!CutManifest(*text, offer.software, offer.radioList)) {
    OVL_LOG("manifest " + url + ": no version found");
    return {std::nullopt, Refusal::kManifest};
  }

  // A manifest whose dates do not read cannot be compared: the next server is asked instead.
  const std::optional<std::int64_t> remoteSoftware = VersionDateMoment(offer.software.date);
  const std::optional<std::int64_t> remoteRadioList = VersionDateMoment(offer.radioList.date);
  if (!remoteSoftware || !remoteRadioList) {
    OVL_LOG("manifest of " + serverUrl + ": a date does not read (\"" + Cp1252ToUtf8(offer.software.date) +
            "\", \"" + Cp1252ToUtf8(offer.radioList.date) + "\")");
    return {std::nullopt, Refusal::kManifest};
  }
  offer.radioListNewer = *remoteRadioList > localRadioList;
  offer.softwareNewer = *remoteSoftware > localSoftware;
  OVL_LOG("manifest of " + serverUrl + ": software " + (offer.softwareNewer ? "newer" : "not newer") +
          ", radio list " + (offer.radioListNewer ? "newer" : "not newer"));
  return {std::move(offer), Refusal::kNone};
}

}  // namespace

std::optional<Offer> CheckServer(const std::string& softwareDir, const std::string& serverUrl,
                                 const ServerAccess& access, const IndexTrust& trust) {
  return Check(softwareDir, serverUrl, access, trust).offer;
}

ServerChoice ChooseServer(const std::vector<std::string>& servers, const std::string& softwareDir,
                          const ServerAccess& access, const IndexTrust& trust) {
  ServerChoice choice;
  for (const std::string& url : servers) {
    Checked checked = Check(softwareDir, url, access, trust);
    if (checked.offer) {
      choice.offer = std::move(checked.offer);
      return choice;
    }
    if (checked.refusal == Refusal::kSignedIndex) ++choice.indexRefusals;
  }
  return choice;
}

}  // namespace ovl
