// A calendar feed as the calendar thread reads it after a fetch: the events and their recurrences
// expanded over the window around now, then the next meeting picked from them. The PC's offset is a
// fixed rule with a summer hour, so that recurrences cross changes of daylight saving. A recurrence
// walks at most `most_recurrence_days` days, so no input runs long: a 4 KiB input holds about 60
// recurring events, 1.2 million days walked at most.

#include <algorithm>

#include "calendar/calendar_thread.h"
#include "calendar/ics.h"
#include "fuzz_input.h"
#include "fuzz_target.h"

namespace korrimand::fuzz {

namespace {

constexpr std::int64_t march_10 = 1741593600;  // Monday 2025-03-10 08:00 UTC, the tests' now

// One hour east, two from day 80 to day 300 of each 365-day stretch (close enough to a summer).
std::int64_t offset_with_summer(std::int64_t wall) {
  const std::int64_t day = wall / 86400 - (wall % 86400 < 0 ? 1 : 0);
  const std::int64_t of_year = ((day % 365) + 365) % 365;
  return of_year >= 80 && of_year < 300 ? 7200 : 3600;
}

}  // namespace

KORRIMAND_FUZZ_TARGET(ics) {
  const auto events =
      calendar::parse_calendar(as_text(std::span<const std::uint8_t>(data, size)), march_10, offset_with_summer);
  check(events.size() <= calendar::most_events, "at most the bound of occurrences is kept");
  check(std::ranges::is_sorted(events, {}, &calendar::CalendarEvent::start), "occurrences come in start order");
  for (const auto& event : events) {
    check(event.start >= march_10 - calendar::window_before && event.start <= march_10 + calendar::window_after,
          "every occurrence starts inside the window");
    check(event.end > event.start && event.text != nullptr, "every occurrence lasts and has its text");
  }
  (void)calendar::next_meeting(events, march_10);
  return 0;
}

}  // namespace korrimand::fuzz
