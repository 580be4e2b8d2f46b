#include "records/manifest.h"

#include "base/text_utils.h"

namespace ovl {
namespace {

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

}  // namespace ovl
