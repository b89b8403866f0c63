/*
 * Runs the calendar loop: each pass refetches the feed when it is due, picks the first unfinished
 * event, and sends it only when it differs from the one last sent.
 */
#include "calendar/calendar_thread.h"

#include "calendar/feed.h"
#include "home/log.h"
#include "base/clock.h"
#include "platform/system.h"

namespace korrimand::calendar {
namespace {

std::int64_t pc_offset(std::int64_t wall) { return platform::local_offset_at(wall); }

// Logged once: the same error again says nothing new.
void note_error(CalendarWatch& watch, const Error& error) {
  const auto text = error.render();
  if (text != watch.last_error) log_line(fmt::format("calendar: {}", text));
  watch.last_error = text;
}

void fetch(CalendarWatch& watch, const std::filesystem::path& data_folder, std::int64_t now) {
  const auto address = read_calendar_address(data_folder);
  // A read error and a file without an address both clear the events, so no stale meeting stays
  // shown; only the error is logged.
  if (!address || !*address) {
    if (!address) note_error(watch, address.error());
    watch.events.clear();
    watch.next_fetch = now + retry_interval;
    return;
  }
  const auto body = fetch_calendar(**address);
  // A failed fetch keeps the events already read and tries again after retry_interval.
  if (!body) {
    note_error(watch, body.error());
    watch.next_fetch = now + retry_interval;
    return;
  }
  watch.events = parse_calendar(*body, now, pc_offset);
  watch.next_fetch = now + fetch_interval;
}

}  // namespace

MeetingState next_meeting(const std::vector<CalendarEvent>& events, std::int64_t now) {
  for (const auto& event : events) {
    if (event.end > now) return Meeting{event.text->title, event.text->link, event.start, event.end};
  }
  return std::nullopt;
}

std::optional<MeetingState> calendar_pass(CalendarWatch& watch, const std::filesystem::path& data_folder,
                                          std::int64_t now) {
  // next_fetch starts at 0, so the first pass always fetches.
  if (now >= watch.next_fetch) fetch(watch, data_folder, now);
  auto next = next_meeting(watch.events, now);
  // last_sent starts as no meeting, so nothing is sent until there is a meeting.
  if (next == watch.last_sent) return std::nullopt;
  watch.last_sent = next;
  return next;
}

void calendar_thread(std::filesystem::path data_folder, Sender<MeetingState> sender) {
  CalendarWatch watch;
  do {
    // A failed send ends the thread; the loop also ends when wait_for_close returns true.
    if (auto changed = calendar_pass(watch, data_folder, unix_seconds_now()); changed && !sender.send(std::move(*changed))) {
      return;
    }
  } while (!sender.wait_for_close(look_interval));
}

}  // namespace korrimand::calendar
