// Reading calendar feeds: the shapes calendar services export, recurrences, and feeds built to hurt.

#include "calendar/ics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/files.h"
#include "support/built_paths.h"
#include "support/utc_time.h"
#include "support/whole_file.h"

namespace korrimand::calendar {
namespace {

constexpr std::int64_t march_10 = 1741593600;  // Monday 2025-03-10 08:00 UTC
// The PC in these tests keeps UTC + 1 all year.
std::int64_t one_hour_east(std::int64_t) { return 3600; }

std::string utc_text(std::int64_t seconds) { return test::utc_text(seconds, test::UtcLayout::short_day); }

// One line per occurrence: "start-end title | link".
std::vector<std::string> described(const std::vector<CalendarEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& event : events) {
    lines.push_back(fmt::format("{}-{} {} | {}", utc_text(event.start), utc_text(event.end).substr(6), event.text->title,
                                event.text->link));
  }
  return lines;
}

std::vector<std::string> starts(const std::vector<CalendarEvent>& events) {
  std::vector<std::string> found;
  for (const auto& event : events) found.push_back(utc_text(event.start));
  return found;
}

std::string fixture(const char* name) {
  return platform::read_file(std::string(test::built::test_data) + "/calendar/" + name, test::whole_file).value();
}

std::string one_event(std::string_view lines) {
  return fmt::format("BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:x\n{}\nEND:VEVENT\nEND:VCALENDAR\n", lines);
}

TEST(Calendar, ReadsAGoogleExport) {
  // CRLF, a folded description with the link, escaped text, a time-zone block and a reminder inside
  // the event whose lines are not the event's; all-day, cancelled and out-of-window events left out.
  EXPECT_EQ(described(parse_calendar(fixture("google.ics"), march_10, one_hour_east)),
            (std::vector<std::string>{
                "03-10 09:00-09:30 Stand-up, team ;A notes | https://meet.google.com/abc-defg-hij",
                "03-12 16:00-16:15 Cafe ? chat | https://example.zoom.us/j/222?pwd=x",
            }));
}

TEST(Calendar, ReadsAnOutlookExport) {
  // Quoted parameters holding ":", an EXDATE list, a weekly rule with UNTIL, a missing end (half an
  // hour) and an end before the start (half an hour too).
  EXPECT_EQ(described(parse_calendar(fixture("outlook.ics"), march_10, one_hour_east)),
            (std::vector<std::string>{
                "03-10 07:00-07:45 Planning | https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/"
                "0?context=%7b%22Tid%22%3a%22t%22%7d",
                "03-11 12:00-12:30 Quoted \"param: colon\" | ",
                "03-13 13:00-13:30 1:1 with Sam | https://whereby.com/sam-room",
                "03-14 07:00-07:45 Planning | https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/"
                "0?context=%7b%22Tid%22%3a%22t%22%7d",
                "03-19 07:00-07:45 Planning | https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/"
                "0?context=%7b%22Tid%22%3a%22t%22%7d",
                "03-21 07:00-07:45 Planning | https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/"
                "0?context=%7b%22Tid%22%3a%22t%22%7d",
                "03-24 07:00-07:45 Planning | https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/"
                "0?context=%7b%22Tid%22%3a%22t%22%7d",
            }));
}

TEST(Calendar, ExpandsDailyAndWeeklyRules) {
  struct Case {
    std::string lines;
    std::vector<std::string> starts;
  };
  const Case cases[] = {
      {"DTSTART:20250309T090000Z\nRRULE:FREQ=DAILY;COUNT=3", {"03-10 09:00", "03-11 09:00"}},
      {"DTSTART:20250310T090000Z\nRRULE:FREQ=DAILY;INTERVAL=3",
       {"03-10 09:00", "03-13 09:00", "03-16 09:00", "03-19 09:00", "03-22 09:00"}},
      {"DTSTART:20250303T090000Z\nRRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", {"03-17 09:00", "03-19 09:00"}},
      {"DTSTART:20250304T090000Z\nRRULE:FREQ=WEEKLY", {"03-11 09:00", "03-18 09:00"}},
      {"DTSTART:20250312T090000Z\nRRULE:freq=weekly;byday=we", {"03-12 09:00", "03-19 09:00"}},
      {"DTSTART:20250311T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=1MO,-1FR,+2XX",
       {"03-14 09:00", "03-17 09:00", "03-21 09:00"}},
      // Weekdays only: a daily rule that keeps to its BYDAY.
      {"DTSTART:20250314T090000Z\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
       {"03-14 09:00", "03-17 09:00", "03-18 09:00", "03-19 09:00", "03-20 09:00", "03-21 09:00"}},
      // COUNT and UNTIL together: whichever comes first ends it.
      {"DTSTART:20250309T090000Z\nRRULE:FREQ=DAILY;COUNT=10;UNTIL=20250312T090000Z",
       {"03-10 09:00", "03-11 09:00", "03-12 09:00"}},
      {"DTSTART:20250310T090000Z\nRRULE:FREQ=DAILY;COUNT=2;UNTIL=20250320T000000Z", {"03-10 09:00", "03-11 09:00"}},
      // Months before the window: the occurrences before it use up COUNT.
      {"DTSTART:20240604T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=TU", {"03-11 09:00", "03-18 09:00"}},
      {"DTSTART:20240604T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=40", {}},
      {"DTSTART:20240604T090000Z\nRRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=41", {"03-11 09:00"}},
      // Monthly and yearly rules are not expanded: the first start alone.
      {"DTSTART:20250311T090000Z\nRRULE:FREQ=MONTHLY", {"03-11 09:00"}},
      {"DTSTART:20250311T090000Z\nRRULE:INTERVAL=2", {"03-11 09:00"}},
      {"DTSTART:20250310T090000Z\nRRULE:FREQ=DAILY;INTERVAL=0;COUNT=2", {"03-10 09:00", "03-11 09:00"}},
      {"DTSTART:20250310T090000Z\nRRULE:FREQ=DAILY;COUNT=0", {}},
      {"DTSTART:20250310T090000Z\nRRULE:FREQ=DAILY;UNTIL=20250301T000000Z", {}},
      {"DTSTART:20250310T090000Z\nRRULE:FREQ=DAILY;COUNT=3\nEXDATE:20250311T090000Z\nEXDATE:20250310T080000Z",
       {"03-10 09:00", "03-12 09:00"}},
      // An EXDATE in local time meets the local start it names.
      {"DTSTART:20250310T100000\nRRULE:FREQ=DAILY;COUNT=3\nEXDATE;TZID=Europe/Berlin:20250311T100000",
       {"03-10 09:00", "03-12 09:00"}},
      // A huge COUNT is walked at most 20 000 days from the start.
      {"DTSTART:19900101T090000Z\nRRULE:FREQ=DAILY;COUNT=4000000000;INTERVAL=7", {"03-10 09:00", "03-17 09:00"}},
      {"DTSTART:19600101T090000Z\nRRULE:FREQ=DAILY", {}},
      {"DTSTART:99991231T090000Z\nRRULE:FREQ=DAILY", {}},
  };
  for (const auto& [lines, expected] : cases) {
    EXPECT_EQ(starts(parse_calendar(one_event(lines), march_10, one_hour_east)), expected) << lines;
  }
}

TEST(Calendar, ReadsDateTimes) {
  struct Case {
    std::string value;
    std::optional<std::string> read;  // "wall utc|local|date"
  };
  const auto text = [](const std::optional<FeedTime>& time) -> std::optional<std::string> {
    if (!time) return std::nullopt;
    return fmt::format("{} {}", test::utc_text(time->wall, test::UtcLayout::full),
                       time->date_only ? "date" : time->utc ? "utc" : "local");
  };
  const Case cases[] = {
      {"20250310", "2025-03-10 00:00:00 date"},
      {"20250310T090807Z", "2025-03-10 09:08:07 utc"},
      {"  20250310T090807 \r", "2025-03-10 09:08:07 local"},
      {"20240229T000000Z", "2024-02-29 00:00:00 utc"},
      {"99991231T235959Z", "9999-12-31 23:59:59 utc"},
      {"20250310T0900", "2025-03-10 00:00:00 date"},
      {"20250229T090000Z", std::nullopt},
      {"20251310", std::nullopt},
      {"2025031", std::nullopt},
      {"20250310X090000", std::nullopt},
      {"2025031aT090000", std::nullopt},
      {"20250310T09a000Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, read] : cases) EXPECT_EQ(text(read_feed_time(value)), read) << value;
}

TEST(Calendar, EventsWithoutAUsableStartAreLeftOut) {
  const std::string cases[] = {
      "DTSTART:2025-03-10 09:00",
      "DTSTART;VALUE=DATE:20250311",
      "DTSTART:20250311T090000Z\nSTATUS:cancelled",
      "DTEND:20250311T090000Z",
  };
  for (const auto& lines : cases) EXPECT_TRUE(parse_calendar(one_event(lines), march_10, one_hour_east).empty()) << lines;
}

TEST(Calendar, ALineOfTenMegabytesIsReadOnceForAllOccurrences) {
  const std::string title(10 * 1024 * 1024, 'a');
  const auto events = parse_calendar(
      "BEGIN:VEVENT\nSUMMARY:" + title + "\nDTSTART:20250310T090000Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n", march_10, one_hour_east);
  ASSERT_EQ(events.size(), 14U);
  EXPECT_EQ(events.front().text->title, title.substr(0, most_title_characters));
  EXPECT_EQ(events.front().text.use_count(), 14) << "one text shared by the occurrences";
}

TEST(Calendar, FieldsOfTwentyMegabytesKeepOnlyWhatIsShownOrUsed) {
  // Each 20 MB field on one line and folded into lines of 75 bytes, as servers write them; the
  // description's meeting link comes after a page of text.
  constexpr std::size_t huge = 20 * 1024 * 1024;
  const auto folded = [](std::string_view line) {
    std::string lines(line.substr(0, 75));
    for (std::size_t at = 75; at < line.size(); at += 74) lines += fmt::format("\r\n {}", line.substr(at, 74));
    return lines;
  };
  std::string title = "Budget review \xC3\xA9 ";
  while (title.size() < huge) title += "and more words ";
  std::string description = std::string(4000, 'x') + " Join: https://us02web.zoom.us/j/8551234?pwd=Qx ";
  description.resize(huge, 'y');
  const std::string location(huge, 'z');
  for (const bool fold : {false, true}) {
    const auto line = [&](std::string text) { return fold ? folded(text) : text; };
    const auto body = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + line("SUMMARY:" + title) + "\r\n" +
                      line("LOCATION:" + location) + "\r\n" + line("DESCRIPTION:" + description) +
                      "\r\nDTSTART:20250310T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto events = parse_calendar(body, march_10, one_hour_east);
    ASSERT_EQ(events.size(), 1U) << fold;
    const auto& kept = *events.front().text;
    EXPECT_EQ(kept.title.size(), most_title_characters) << fold;
    EXPECT_TRUE(kept.title.starts_with("Budget review e and more words")) << kept.title.substr(0, 40);
    EXPECT_EQ(kept.link, "https://us02web.zoom.us/j/8551234?pwd=Qx") << fold;
  }
}

TEST(Calendar, AFeedOfFiftyMegabytesKeepsItsEarliestOccurrences) {
  // 700 000 daily events, each with 14 occurrences in the window: only the earliest are kept.
  std::string body = "BEGIN:VCALENDAR\n";
  for (int i = 0; body.size() < 50 * 1024 * 1024; ++i) {
    body += fmt::format("BEGIN:VEVENT\nDTSTART:20250310T{:02}{:02}00Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n", 9 + i % 12,
                        i % 60);
  }
  const auto events = parse_calendar(body, march_10, one_hour_east);
  ASSERT_EQ(events.size(), most_events);
  EXPECT_EQ(utc_text(events.front().start), "03-10 09:00");
  EXPECT_TRUE(std::ranges::is_sorted(events, {}, &CalendarEvent::start));
  EXPECT_LT(events.back().start, march_10 + 2 * 86400) << "the last ones kept are from the first days";
}

TEST(Calendar, GarbageIsReadWithoutHarm) {
  std::mt19937 random(18);
  std::string body = "BEGIN:VCALENDAR\n";
  for (int i = 0; i < 1 << 20; ++i) body += static_cast<char>(random() % 256);
  // Lines that nearly make sense, scattered through the noise.
  for (const auto* line : {"BEGIN:VEVENT\n", "DTSTART:20250310T0\n", "RRULE:FREQ=DAILY;INTERVAL=;COUNT=-1\n",
                           "END:VEVENT\n", "END:VALARM\n", "BEGIN:VALARM\n", ":\n", "\"\n", " \n"}) {
    body.insert(random() % body.size(), line);
  }
  const auto events = parse_calendar(body, march_10, one_hour_east);
  EXPECT_LE(events.size(), 15U);
}

}  // namespace
}  // namespace korrimand::calendar
