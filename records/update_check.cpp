#include "records/update_check.h"

#include <optional>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "net/page_fetch.h"
#include "records/dates.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr int kManifestSeconds = 2;

// The part of `text` that starts at `start` and has `length` bytes, with the clamping of the block rules:
// a negative start counts as 0, a negative length gives nothing, the end never passes the text's end.
std::string_view Block(std::string_view text, long long start, long long length) {
  if (length <= 0) return {};
  if (start < 0) start = 0;
  if (static_cast<std::size_t>(start) >= text.size()) return {};
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

long long Find(std::string_view text, std::string_view what) {
  const std::size_t pos = text.find(what);
  return pos == std::string_view::npos ? -1 : static_cast<long long>(pos);
}

void CutRecord(std::string_view block, VersionRecord& record) {
  record.date = ExtractBetween(block, "Date=", "\r\nComment=");
  record.comment = ExtractBetween(block, "Comment=", "\r");
  // A comment ending in a double quote was written quoted: drop its first and last character.
  if (!record.comment.empty() && record.comment.back() == '"') {
    record.comment = record.comment.size() >= 2 ? record.comment.substr(1, record.comment.size() - 2) : "";
  }
}

std::int64_t LocalMoment(const std::string& path, const char* section) {
  const std::string date = GetProfileString(path, section, "Date");
  // A local date that does not read counts as never installed, so that the server's item is offered again.
  return VersionDateMoment(date).value_or(NeverInstalled());
}

}  // namespace

bool CutManifest(std::string_view text, VersionRecord& software, VersionRecord& radioList) {
  const long long s = Find(text, kSoftwareSection);
  const long long r = Find(text, kRadioListSection);
  const std::string_view softwareBlock = Block(text, s - 1, r - s - 1);
  const std::string_view radioBlock = Block(text, r - 1, static_cast<long long>(text.size()));

  radioList.version = ExtractBetween(radioBlock, "Version=", "\r\nDate=");
  software.version = ExtractBetween(softwareBlock, "Version=", "\r\nDate=");
  if (radioList.version == kNotFound || software.version == kNotFound) return false;
  CutRecord(radioBlock, radioList);
  CutRecord(softwareBlock, software);
  return true;
}

bool ReadManifest(SharedState& state, const std::string& url) {
  if (!net::FetchPage(state, url, kManifestSeconds)) {
    OVL_LOG("manifest " + url + ": no answer in time");
    return false;
  }
  const bool cut = CutManifest(state.fetchText, state.remoteSoftware, state.remoteRadioList);
  if (!cut) OVL_LOG("manifest " + url + ": no version found");
  return cut;
}

bool CheckServer(SharedState& state, const std::string& serverUrl) {
  const std::string localPath = state.softwareDir + kVersionsFile;
  const std::int64_t localSoftware = LocalMoment(localPath, kSoftwareSection);
  const std::int64_t localRadioList = LocalMoment(localPath, kRadioListSection);

  if (!ReadManifest(state, serverUrl + "/" + kVersionsFile)) return false;

  // A manifest whose dates do not read cannot be compared: the next server is asked instead.
  const std::optional<std::int64_t> remoteSoftware = VersionDateMoment(state.remoteSoftware.date);
  const std::optional<std::int64_t> remoteRadioList = VersionDateMoment(state.remoteRadioList.date);
  if (!remoteSoftware || !remoteRadioList) {
    OVL_LOG("manifest of " + serverUrl + ": a date does not read (\"" + Cp1252ToUtf8(state.remoteSoftware.date) +
            "\", \"" + Cp1252ToUtf8(state.remoteRadioList.date) + "\")");
    return false;
  }
  state.radioListUpdateAvailable = *remoteRadioList > localRadioList;
  state.softwareUpdateAvailable = *remoteSoftware > localSoftware;
  OVL_LOG("manifest of " + serverUrl + ": software " + (state.softwareUpdateAvailable ? "newer" : "not newer") +
          ", radio list " + (state.radioListUpdateAvailable ? "newer" : "not newer"));
  return true;
}

}  // namespace ovl
