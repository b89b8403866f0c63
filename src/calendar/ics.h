#pragma once
// The part of the ICS calendar format that finds meetings: events with their start, end, title and
// meeting link; cancelled and all-day events left out; daily and weekly recurrences expanded over
// the hours just past and the coming two weeks. Pure functions, thread-safe as long as the offset
// function is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korrimand::calendar {

/// A date-time as the feed writes it.
struct FeedTime {
  std::int64_t wall = 0;   ///< seconds since 1970 of the written date and time, read as though UTC
  bool utc = false;        ///< written with a final "Z"; otherwise the PC's local time
  bool date_only = false;  ///< a date without a time: an all-day event
};

/// "YYYYMMDD" (up to 14 characters: a date only) or "YYYYMMDDTHHMMSS" with an optional "Z", after
/// trimming; nothing for anything else, or for a month or day that does not exist.
[[nodiscard]] std::optional<FeedTime> read_feed_time(std::string_view value);

/// The PC's offset from UTC (local time minus UTC, in seconds) in force at a local wall-clock time,
/// given as seconds since 1970 read as though UTC. Daylight saving makes it depend on the date.
using LocalOffset = std::function<std::int64_t(std::int64_t wall)>;

/// Unix seconds of a feed time; a local one takes the offset of its own date and time, rounded to
/// the nearest minute.
[[nodiscard]] std::int64_t unix_seconds(FeedTime time, const LocalOffset& offset);

/// What an event says, shared by all its occurrences.
struct EventText {
  std::string title;  ///< SUMMARY, unescaped and folded for the deck, its first 100 characters
  std::string link;   ///< the meeting link of LOCATION, else of DESCRIPTION; may be empty
};

/// One occurrence of an event.
struct CalendarEvent {
  std::int64_t start = 0;  ///< Unix seconds
  std::int64_t end = 0;
  std::shared_ptr<const EventText> text;
};

/// The stretch of time read around now: meetings that began up to 4 hours ago, and the next 14 days.
inline constexpr std::int64_t window_before = 4 * 3600;
inline constexpr std::int64_t window_after = 14 * 86400;
/// Days a recurrence is walked at most, counted from its first day.
inline constexpr int most_recurrence_days = 20000;
/// Occurrences kept at most, the earliest: a feed of millions of events cannot fill the memory.
inline constexpr std::size_t most_events = 100000;
/// A line is read up to this many bytes, its continuations included; the rest is passed over. A
/// meeting's link lies near the start of its description, and nothing else is long.
inline constexpr std::size_t most_line_bytes = 1024 * 1024;
/// Characters of a title kept, far more than the deck shows: a title of megabytes cannot weigh on
/// every repaint.
inline constexpr std::size_t most_title_characters = 100;

/// The occurrences of the feed's events whose starts lie in the window around `now` (Unix
/// seconds), in start order. Lines it cannot read are skipped; it never fails.
[[nodiscard]] std::vector<CalendarEvent> parse_calendar(std::string_view body, std::int64_t now,
                                                        const LocalOffset& offset);

}  // namespace korrimand::calendar
