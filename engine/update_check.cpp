#include "engine/update_check.h"

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "net/page_fetch.h"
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

}  // namespace

std::optional<Offer> CheckServer(const std::string& softwareDir, const std::string& serverUrl,
                                 const ServerAccess& access) {
  const std::string localPath = softwareDir + kVersionsFile;
  const std::int64_t localSoftware = LocalMoment(localPath, kSoftwareSection);
  const std::int64_t localRadioList = LocalMoment(localPath, kRadioListSection);

  const std::string url = serverUrl + "/" + kManifestName;
  const std::optional<std::string> text =
      net::FetchPage(url, access.agent, access.timing.AttemptLimit(kManifestSeconds));
  if (!text) {
    OVL_LOG("manifest " + url + ": no answer in time");
    return std::nullopt;
  }
  Offer offer;
  offer.serverUrl = serverUrl;
  if (!CutManifest(*text, offer.software, offer.radioList)) {
    OVL_LOG("manifest " + url + ": no version found");
    return std::nullopt;
  }

  // A manifest whose dates do not read cannot be compared: the next server is asked instead.
  const std::optional<std::int64_t> remoteSoftware = VersionDateMoment(offer.software.date);
  const std::optional<std::int64_t> remoteRadioList = VersionDateMoment(offer.radioList.date);
  if (!remoteSoftware || !remoteRadioList) {
    OVL_LOG("manifest of " + serverUrl + ": a date does not read (\"" + Cp1252ToUtf8(offer.software.date) +
            "\", \"" + Cp1252ToUtf8(offer.radioList.date) + "\")");
    return std::nullopt;
  }
  offer.radioListNewer = *remoteRadioList > localRadioList;
  offer.softwareNewer = *remoteSoftware > localSoftware;
  OVL_LOG("manifest of " + serverUrl + ": software " + (offer.softwareNewer ? "newer" : "not newer") +
          ", radio list " + (offer.radioListNewer ? "newer" : "not newer"));
  return offer;
}

}  // namespace ovl
