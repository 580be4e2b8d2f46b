#include "records/publication_record.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

namespace fs = std::filesystem;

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
  std::error_code error;
  const fs::file_status status = fs::symlink_status(softwareDir + kPublicationRecordFile, error);
  // An entry that cannot even be examined is not known to be absent.
  return fs::exists(status) || (error && error != std::errc::no_such_file_or_directory);
}

RecordedPublication ReadLastPublication(const std::string& softwareDir) {
  const std::string path = softwareDir + kPublicationRecordFile;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) {
    if (error && error != std::errc::no_such_file_or_directory) return Damaged(path, error.message());
    return {};
  }
  // Only a regular file of our own is a record: a link could make it read as anything, or as nothing.
  if (!fs::is_regular_file(status)) return Damaged(path, "not a regular file");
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
