// A server's "versions.txt" (or the local one) and the dates it carries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "records/dates.h"
#include "records/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ovl::VersionRecord software;
  ovl::VersionRecord radioList;
  ovl::CutManifest(text, software, radioList);
  for (const ovl::VersionRecord* record : {&software, &radioList}) {
    (void)ovl::VersionDateMoment(record->date);
  }
  // The settings file's date, and its writing back: a date that reads is written as one that reads again.
  const std::optional<std::int64_t> moment = ovl::SettingsDateMoment(text);
  if (moment && !ovl::SettingsDateMoment(ovl::FormatSettingsDate(*moment))) std::abort();
  (void)ovl::VersionDateMoment(text);
  return 0;
}
