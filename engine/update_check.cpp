/*
 * Asks servers for their manifest and compares its dates with the local versions record. For one
 * server, Check() reads the local dates, fetches the manifest, has AcceptIndex() vouch for its raw
 * bytes when keys are trusted, and only then parses them. A failure ends that server's check with
 * a Refusal. ChooseServer() uses it to count index refusals and moves on to the next server, while
 * CheckServer() asks a single server and drops the reason.
 */
#include "engine/update_check.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "net/http_client.h"
#include "net/timed_attempts.h"
#include "platform/process.h"
#include "records/dates.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

// Goes through Timing::AttemptLimit(): with the default timing, 2 * 1000 + 2000 = 4000 ms for each
// attempt.
constexpr int kManifestSeconds = 2;

std::int64_t LocalMoment(const std::string& path, const char* section) {
  const std::string date = GetProfileString(path, section, "Date");
  // A local date that does not read counts as never installed, so that the server's item is offered again.
  return VersionDateMoment(date).value_or(NeverInstalled());
}

// Why a server gave no offer. kManifest stands both for a manifest without a version and for one
// whose dates do not read. An index that came too late is kNoAnswer, not kSignedIndex, so it does
// not add to the count of index refusals.
enum class Refusal { kNone, kNoAnswer, kManifest, kSignedIndex, kStopped };

// A null `stop` means that the check cannot be stopped, as when CheckServer() runs it.
bool IsStopped(const std::shared_ptr<CheckStop>& stop) {
  return stop != nullptr && stop->Stopped();
}

// The page's bytes as served, in the time-limited attempts of a manifest fetch, ended early by a stop.
net::TimedAnswer FetchCheckPage(const std::string& url, const ServerAccess& access,
                                const std::shared_ptr<CheckStop>& stop,
                                std::size_t maxBytes = net::kMaxTextAnswer) {
  // The attempts get their own copies: an abandoned one may outlive this call.
  return net::RunTimedAttempts(
      [url, agent = access.agent, maxBytes](const net::CancelFlag& cancel) {
        return net::FetchBytes(url, agent, cancel, maxBytes);
      },
      access.timing.AttemptLimit(kManifestSeconds), stop ? &stop->Flag() : nullptr);
}

// `offer` is set exactly when `refusal` is kNone.
struct Checked {
  std::optional<Offer> offer;
  Refusal refusal = Refusal::kNone;
};

// The server's index, when it is accepted for `manifestBytes`; the reason on the log otherwise.
std::optional<SignedIndex> AcceptIndex(const std::string& serverUrl, std::string_view manifestBytes,
                                       const ServerAccess& access, const IndexTrust& trust,
                                       const std::shared_ptr<CheckStop>& stop, Refusal& refusal) {
  const std::string url = serverUrl + "/" + kSignedIndexName;
  const net::TimedAnswer answer = FetchCheckPage(url, access, stop, kMaxSignedIndexBytes);
  // Tested before the answer is: a fetch cut short by the user would otherwise be logged and
  // reported as a server's failure.
  if (IsStopped(stop)) {
    refusal = Refusal::kStopped;
    return std::nullopt;
  }
  if (!answer.inTime) {
    OVL_LOG("signed index " + url + ": no answer in time");
    refusal = Refusal::kNoAnswer;
    return std::nullopt;
  }
  // Set ahead of the checks below, so that each of their early returns reports an index refusal;
  // it goes back to kNone once they have all passed.
  refusal = Refusal::kSignedIndex;
  if (!answer.text) {
    OVL_LOG("server " + serverUrl + " refused: no signed index " + kSignedIndexName +
            " received (missing, or over " + std::to_string(kMaxSignedIndexBytes / (1024 * 1024)) + " MiB)");
    return std::nullopt;
  }
  IndexCheck check = CheckSignedIndex(*answer.text, trust.keys, platform::Now());
  if (check.fault != IndexFault::kNone) {
    OVL_LOG("server " + serverUrl + " refused: " + kSignedIndexName + ": " + check.detail);
    return std::nullopt;
  }
  const SignedIndex& index = *check.index;
  // Only a smaller number is refused: after publication 7, an index numbered 6 is turned down,
  // while 7 itself passes, so the same publication can be offered again.
  if (index.publication < trust.lastPublication) {
    OVL_LOG("server " + serverUrl + " refused: " + kSignedIndexName + ": publication " +
            std::to_string(index.publication) + " older than the last one accepted, " +
            std::to_string(trust.lastPublication));
    return std::nullopt;
  }
  // The index must match the very manifest fetched just before it, so a validly signed index
  // beside a different manifest is still refused.
  if (!index.BindsVersions(manifestBytes)) {
    OVL_LOG("server " + serverUrl + " refused: its " + kManifestName + " (" +
            std::to_string(manifestBytes.size()) + " bytes) is not the one " + kSignedIndexName + " binds (" +
            std::to_string(index.versionsSize) + " bytes)");
    return std::nullopt;
  }
  refusal = Refusal::kNone;
  OVL_LOG("signed index of " + serverUrl + ": publication " + std::to_string(index.publication) +
          " accepted, " + std::to_string(index.files.size()) + " file(s)");
  // Moved out last, since `index` refers into `check` and the log line above still reads it.
  return std::move(check.index);
}

Checked Check(const std::string& softwareDir, const std::string& serverUrl, const ServerAccess& access,
              const IndexTrust& trust, const std::shared_ptr<CheckStop>& stop) {
  // Joined without a separator, so `softwareDir` has to end with one.
  const std::string localPath = softwareDir + kVersionsFile;
  const std::int64_t localSoftware = LocalMoment(localPath, kSoftwareSection);
  const std::int64_t localRadioList = LocalMoment(localPath, kRadioListSection);

  const std::string url = serverUrl + "/" + kManifestName;
  Offer offer;
  offer.serverUrl = serverUrl;
  offer.installedSoftware = GetProfileString(localPath, kSoftwareSection, "Version");
  offer.installedRadioList = GetProfileString(localPath, kRadioListSection, "Version");
  const net::TimedAnswer answer = FetchCheckPage(url, access, stop);
  if (IsStopped(stop)) return {std::nullopt, Refusal::kStopped};
  if (!answer.inTime) {
    OVL_LOG("manifest " + url + ": no answer in time");
    return {std::nullopt, Refusal::kNoAnswer};
  }
  std::string text;  // no manifest (an error status): "no version found"
  if (answer.text) {
    // With trusted keys, the index binds the bytes as served; the manifest is read from the same bytes, its
    // line ends made CR LF.
    if (!trust.keys.empty()) {
      Refusal refusal = Refusal::kNone;
      offer.index = AcceptIndex(serverUrl, *answer.text, access, trust, stop, refusal);
      // An empty index here means a refusal, and `refusal` already holds the reason.
      if (!offer.index) return {std::nullopt, refusal};
    }
    text = net::NormaliseLines(*answer.text);
  }
  if (!CutManifest(text, offer.software, offer.radioList)) {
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
  // Strictly later: a server date equal to the local one leaves the flag false. The dates alone
  // decide; the version texts are not compared.
  offer.radioListNewer = *remoteRadioList > localRadioList;
  offer.softwareNewer = *remoteSoftware > localSoftware;
  OVL_LOG("manifest of " + serverUrl + ": software " + (offer.softwareNewer ? "newer" : "not newer") +
          ", radio list " + (offer.radioListNewer ? "newer" : "not newer"));
  // An offer is returned even when neither record is newer, so ChooseServer() settles on the first
  // server accepted, not on the first with something new.
  return {std::move(offer), Refusal::kNone};
}

}  // namespace

std::optional<Offer> CheckServer(const std::string& softwareDir, const std::string& serverUrl,
                                 const ServerAccess& access, const IndexTrust& trust) {
  return Check(softwareDir, serverUrl, access, trust, nullptr).offer;
}

ServerChoice ChooseServer(const std::vector<std::string>& servers, const std::string& softwareDir,
                          const ServerAccess& access, const IndexTrust& trust, const CheckHooks& hooks) {
  ServerChoice choice;
  for (const std::string& url : servers) {
    if (IsStopped(hooks.stop)) break;
    if (hooks.onAsking) hooks.onAsking(url);
    Checked checked = Check(softwareDir, url, access, trust, hooks.stop);
    if (checked.offer) {
      choice.offer = std::move(checked.offer);
      return choice;
    }
    // Other refusals pass uncounted. With a silent first server, an expired index on the second
    // and a third that is accepted, the choice holds the third's offer and indexRefusals is 1.
    if (checked.refusal == Refusal::kSignedIndex) ++choice.indexRefusals;
  }
  // Covers a stop seen at the top of the loop as well as one that came while the last server was
  // being asked, after which the loop ends by itself.
  if (IsStopped(hooks.stop)) {
    OVL_LOG("update check stopped by the user");
    choice.stopped = true;
  }
  return choice;
}

}  // namespace ovl
