// Day/month/two-digit-year dates of the manifest, the local version file and the settings file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovl {

// Midnight local time (summer time decided by the C library) at the start of that day; a day beyond the
// month's length rolls over into the next month.
std::int64_t LocalMidnight(int year, int month, int day);
// 1 January 1971, the moment of an item never installed.
std::int64_t NeverInstalled();

// A manifest or version-file date: three numbers "%d/%d/%d" (day, month, years after 2000), the rest ignored.
// Nothing when it does not read as three numbers, the day is outside 1-31, the month outside 1-12, or the
// moment falls outside 1970 to the end of 3000.
std::optional<std::int64_t> VersionDateMoment(std::string_view text);

// The settings file's "Derniere Update": "%02d/%02d/%02d"; nothing when it does not read as a valid date.
std::optional<std::int64_t> SettingsDateMoment(std::string_view text);
// The local calendar date of a moment as "DD/MM/YY" (the year minus 2000, at least two digits).
std::string FormatSettingsDate(std::int64_t moment);

}  // namespace ovl
