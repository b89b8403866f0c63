#pragma once
// The texts of live faces: times, rates, countdowns, and titles wrapped onto two short lines.
// Pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korrimand {

/// A timer's shown time: "{:02}:{:02}" (minutes, seconds) below one hour, "{:02}h{:02}" (hours,
/// minutes) from one hour.
[[nodiscard]] std::string timer_text(std::uint64_t seconds);

/// The time to a meeting's start, in whole minutes (at least 1): "{}d" from a day, "{}h{:02}" from
/// an hour, "{}m" below.
[[nodiscard]] std::string meeting_countdown_text(std::int64_t seconds_to_start);

/// A disk rate in KiB/s: "{}K" below 1000, else "{}M" in thousands, at most 999.
[[nodiscard]] std::string disk_rate_text(std::uint32_t kib_per_second);

/// "R{} W{}" with both rates.
[[nodiscard]] std::string disk_rates_text(std::uint32_t read, std::uint32_t write);

/// Characters per line of a wrapped title.
inline constexpr int wrap_line_length = 13;

/// The text split at white space onto at most two lines of 13 characters; a word too long for its
/// line is cut with "..", and what does not fit on the second line is dropped behind "..".
[[nodiscard]] std::vector<std::string> wrap_two_lines(std::string_view text);

/// The text fitted to a face `width` pixels wide at scale 1 or 2: (width - 12) / 6 or
/// (width - 8) / 12 characters, cut with "..".
[[nodiscard]] std::string fit_to_width(std::string_view text, int width, int scale);

}  // namespace korrimand
