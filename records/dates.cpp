/*
 * Turns day/month/year text into local midnights and a moment back into such text. Both public
 * parsers go through ScanDate and differ only in the field width they pass; it moves one position
 * through the text, checks the ranges and leaves the time zone rules to the C library.
 */
#include "records/dates.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace ovl {
namespace {

// Reads an integer the way scanf's "%d" (or "%<width>d") does, moving `pos` behind it.
std::optional<long long> ScanInt(std::string_view text, std::size_t& pos, std::size_t width) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // Width 0 means no limit; otherwise a sign counts towards the width, the blanks skipped before
  // it do not.
  const std::size_t limit = width ? std::min(text.size(), pos + width) : text.size();
  std::size_t i = pos;
  bool negative = false;
  if (i < limit && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t digits = i;
  long long value = 0;
  // Stopping once the value reaches 100,000,000 keeps it at 999,999,999 or less, so it cannot
  // overflow.
  while (i < limit && text[i] >= '0' && text[i] <= '9' && value < 100'000'000)
    value = value * 10 + (text[i++] - '0');
  if (i == digits) return std::nullopt;
  pos = i;
  return negative ? -value : value;
}

bool ScanSeparator(std::string_view text, std::size_t& pos) {
  if (pos < text.size() && text[pos] == '/') {
    ++pos;
    return true;
  }
  return false;
}

std::optional<std::int64_t> ScanDate(std::string_view text, std::size_t width) {
  std::size_t pos = 0;
  const auto day = ScanInt(text, pos, width);
  if (!day || !ScanSeparator(text, pos)) return std::nullopt;
  const auto month = ScanInt(text, pos, width);
  if (!month || !ScanSeparator(text, pos)) return std::nullopt;
  const auto year = ScanInt(text, pos, width);
  if (!year) return std::nullopt;
  if (*day < 1 || *day > 31 || *month < 1 || *month > 12) return std::nullopt;
  // A year of 24 gives 2024; one written as 2024 gives 4024 and is refused.
  const long long fullYear = 2000 + *year;
  if (fullYear < 1969 || fullYear > 3000) return std::nullopt;
  const std::int64_t moment =
      LocalMidnight(static_cast<int>(fullYear), static_cast<int>(*month), static_cast<int>(*day));
  // The end of 3000 in any time zone: 1 January 3001, 00:00 UTC, give or take a day.
  constexpr std::int64_t kEndOf3000 = 32535216000LL + 86400;
  // This also refuses the -1 that mktime returns when it fails.
  if (moment < 0 || moment > kEndOf3000) return std::nullopt;
  return moment;
}

}  // namespace

std::int64_t LocalMidnight(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

std::int64_t NeverInstalled() {
  return LocalMidnight(1971, 1, 1);
}

std::optional<std::int64_t> VersionDateMoment(std::string_view text) {
  return ScanDate(text, 0);
}

std::optional<std::int64_t> SettingsDateMoment(std::string_view text) {
  // At most two characters a number: "01/02/2024" reads as year 20, so 2020, where
  // VersionDateMoment gives nothing.
  return ScanDate(text, 2);
}

std::string FormatSettingsDate(std::int64_t moment) {
  const auto t = static_cast<std::time_t>(moment);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900 - 2000);
  return buffer;
}

}  // namespace ovl
