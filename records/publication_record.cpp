#include "records/publication_record.h"

#include <charconv>

#include "base/log.h"
#include "base/text_utils.h"
#include "records/profile_file.h"

namespace ovl {
namespace {

constexpr const char* kSection = "Index signe";
constexpr const char* kKey = "Publication";

}  // namespace

std::uint64_t ReadLastPublication(const std::string& softwareDir) {
  const std::string path = softwareDir + kPublicationRecordFile;
  const std::string text = GetProfileString(path, kSection, kKey);
  if (text.empty()) return 0;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) {
    OVL_LOG(path + ": publication \"" + Cp1252ToUtf8(text) + "\" is not a number: read as none recorded");
    return 0;
  }
  return number;
}

bool RecordPublication(const std::string& softwareDir, std::uint64_t publication) {
  const std::string path = softwareDir + kPublicationRecordFile;
  if (!WriteProfileString(path, kSection, kKey, std::to_string(publication))) {
    OVL_LOG(path + ": the publication number " + std::to_string(publication) + " could not be recorded");
    return false;
  }
  OVL_LOG(path + ": publication " + std::to_string(publication) + " recorded");
  return true;
}

}  // namespace ovl
