// Reading a large calendar feed as the calendar thread does after each fetch: a 5 MB feed of 10 000
// events in the shapes calendar services export (local times with a TZID, folded descriptions with
// meeting links, reminders), a third of them recurring from months back. The feed is made here.
// Counters: the feed's size, the occurrences found and the feed read per second.

#include <chrono>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "calendar/ics.h"
#include "platform/system.h"
#include "support/utc_time.h"

namespace korrimand {
namespace {

constexpr std::int64_t now = 1741593600;  // Monday 2025-03-10 08:00 UTC
constexpr int feed_events = 10000;

std::string wall_text(std::int64_t seconds) { return test::utc_text(seconds, test::UtcLayout::feed); }

std::string make_feed() {
  std::mt19937 random(11);
  const auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
  std::string feed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n";
  const char* rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU",
                         "FREQ=DAILY;COUNT=200", "FREQ=DAILY;UNTIL=20250401T000000Z;BYDAY=MO,TU,WE,TH,FR"};
  for (int i = 0; i < feed_events; ++i) {
    const bool recurring = i % 3 == 0;
    // Single events over the year around now, recurring ones from up to a year back.
    const std::int64_t day = recurring ? -pick(365) : pick(400) - 365;
    const auto start = (now / 86400 + day) * 86400 + (8 + pick(10)) * 3600 + pick(4) * 900;
    feed += fmt::format(
        "BEGIN:VEVENT\r\nUID:{}@bench.example\r\nDTSTAMP:20250101T000000Z\r\n"
        "DTSTART;TZID=Europe/Berlin:{}\r\nDTEND;TZID=Europe/Berlin:{}\r\nSUMMARY:Meeting number {} about the "
        "quarterly plan\\, part {}\r\nLOCATION:Room {}\r\nDESCRIPTION:Agenda:\\n- numbers\\n- plans\\n- questions\\n"
        "\\nJoin: https://us02web.zoom.us/j/{}?pwd=Qx{} or dial in with the\r\n  number in the invitation.\r\n{}"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:This is an event reminder\r\nTRIGGER:-PT10M\r\n"
        "END:VALARM\r\nEND:VEVENT\r\n",
        i, wall_text(start), wall_text(start + 1800 + pick(4) * 900), i, pick(9), pick(500), 85500000 + i, i,
        recurring ? fmt::format("RRULE:{}\r\nEXDATE;TZID=Europe/Berlin:{}\r\n", rules[pick(4)],
                                wall_text(start + 7 * 86400))
                  : std::string());
  }
  return feed + "END:VCALENDAR\r\n";
}

// The PC's own offsets (a zone look-up per local time), or one fixed offset: the look-ups' share.
void measure(benchmark::State& state, const calendar::LocalOffset& offset) {
  const auto feed = make_feed();
  std::size_t occurrences = 0;
  for (auto _ : state) {
    const auto events = calendar::parse_calendar(feed, now, offset);
    occurrences = events.size();
    benchmark::DoNotOptimize(events.data());
  }
  state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
  state.counters["occurrences"] = static_cast<double>(occurrences);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
void calendar_parse(benchmark::State& state) { measure(state, platform::local_offset_at); }
void calendar_parse_fixed_offset(benchmark::State& state) {
  measure(state, [](std::int64_t) -> std::int64_t { return 3600; });
}
// One meeting whose title is 20 MB, folded into lines of 75 bytes as servers write them: the time
// goes to finding the line ends, and the meeting keeps a title the deck can show.
void calendar_parse_huge_title(benchmark::State& state) {
  std::string title = "SUMMARY:Budget review";
  while (title.size() < 20 * 1024 * 1024) title += " and more words";
  std::string feed = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + title.substr(0, 75);
  for (std::size_t at = 75; at < title.size(); at += 74) feed += "\r\n " + title.substr(at, 74);
  feed += fmt::format("\r\nDTSTART:{}Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", wall_text(now + 3600));
  std::size_t kept = 0;
  for (auto _ : state) {
    const auto events = calendar::parse_calendar(feed, now, [](std::int64_t) -> std::int64_t { return 3600; });
    kept = events.empty() ? 0 : events.front().text->title.size();
    benchmark::DoNotOptimize(events.data());
  }
  state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
  state.counters["title_kept"] = static_cast<double>(kept);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(calendar_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(calendar_parse_fixed_offset)->Unit(benchmark::kMillisecond);
BENCHMARK(calendar_parse_huge_title)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korrimand
