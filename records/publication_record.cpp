#include "records/publication_record.h"

#include <optional>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "platform/file_system.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr const char* kSection = "Index signe";
constexpr const char* kKey = "Publication";
// The record is one short section; anything larger was not written by us.
constexpr std::size_t kMaxRecordSize = 4096;

// Decimal digits without a leading zero, at least 1, that fit 64 bits: what RecordPublication writes.
std::optional<std::uint64_t> ReadNumber(const std::string& text) {
  if (text.empty() || text.size() > 20 || text[0] == '0') return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

RecordedPublication Damaged(const std::string& path, const std::string& reason) {
  OVL_LOG(Cp1252ToUtf8(path) + ": damaged record (" + reason + "): signed updates stop until it is repaired");
  return {RecordedPublication::State::kDamaged, 0};
}

}  // namespace

bool PublicationRecordExists(const std::string& softwareDir) {
  // An entry that cannot even be examined is not known to be absent.
  return platform::EntryAt(softwareDir + kPublicationRecordFile).kind != platform::Entry::Kind::kNothing;
}

RecordedPublication ReadLastPublication(const std::string& softwareDir) {
  const std::string path = softwareDir + kPublicationRecordFile;
  const platform::Entry entry = platform::EntryAt(path);
  if (entry.kind == platform::Entry::Kind::kNothing) return {};
  if (entry.kind == platform::Entry::Kind::kUnknown) return Damaged(path, entry.reason);
  // Only a regular file of our own is a record: a link could make it read as anything, or as nothing.
  if (entry.kind != platform::Entry::Kind::kRegularFile) return Damaged(path, "not a regular file");
  std::string text;
  const bool whole = ReadInPieces(path, [&text](const char* data, std::size_t size) {
    text.append(data, size);
    return text.size() <= kMaxRecordSize;
  });
  if (!whole) return Damaged(path, text.size() > kMaxRecordSize ? "too large" : "cannot be read");
  const std::string value = ProfileRead(text, kSection, kKey);
  const std::optional<std::uint64_t> number = ReadNumber(value);
  if (!number) return Damaged(path, "no publication number in it, \"" + Cp1252ToUtf8(value) + "\" found");
  return {RecordedPublication::State::kRead, *number};
}

bool RecordPublication(const std::string& softwareDir, std::uint64_t publication) {
  const std::string path = softwareDir + kPublicationRecordFile;
  if (!WriteProfileString(path, kSection, kKey, std::to_string(publication)) ||
      ReadLastPublication(softwareDir).number != publication) {
    OVL_LOG(path + ": the publication number " + std::to_string(publication) + " could not be recorded");
    return false;
  }
  OVL_LOG(path + ": publication " + std::to_string(publication) + " recorded");
  return true;
}

}  // namespace ovl
