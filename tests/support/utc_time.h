#pragma once
// Unix seconds as UTC calendar text, for tests that write and read calendar times. (fmt's own chrono
// formatting of a system-clock time shows local time in the fmt we build with, and overflows past 2262.)

#include <chrono>
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace korrimand::test {

/// "YYYYMMDDTHHMMSS" (a feed's date-time, without its "Z"), or with `layout` "MM-DD HH:MM" or
/// "YYYY-MM-DD HH:MM:SS".
enum class UtcLayout { feed, short_day, full };

inline std::string utc_text(std::int64_t seconds, UtcLayout layout) {
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(std::chrono::sys_seconds(std::chrono::seconds(seconds)) - day);
  const int year = static_cast<int>(date.year());
  const auto month = static_cast<unsigned>(date.month());
  const auto day_of_month = static_cast<unsigned>(date.day());
  const auto hour = time.hours().count();
  const auto minute = time.minutes().count();
  const auto second = time.seconds().count();
  switch (layout) {
    case UtcLayout::feed:
      return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}", year, month, day_of_month, hour, minute, second);
    case UtcLayout::short_day: return fmt::format("{:02}-{:02} {:02}:{:02}", month, day_of_month, hour, minute);
    case UtcLayout::full:
      return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day_of_month, hour, minute, second);
  }
  return {};
}

}  // namespace korrimand::test
