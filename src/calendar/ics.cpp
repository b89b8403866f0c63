/*
 * Turns an ICS feed into the occurrences of its meetings around now. parse_calendar joins
 * continuation lines and feeds each whole line to a Reader. The Reader collects one EventDraft per
 * VEVENT and, at the event's end, converts the draft's times through the caller's offset function
 * and expands any daily or weekly rule over the window. All occurrences of an event share one
 * EventText, and the list is cut to the earliest most_events while it fills and once more at the
 * end.
 */
#include "calendar/ics.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "base/text.h"
#include "calendar/meeting_link.h"
#include "context/foreground.h"

namespace korrimand::calendar {
namespace {

constexpr std::int64_t day_seconds = 86400;
// An event without an end, or with an end that is not after its start, lasts half an hour.
constexpr std::int64_t default_duration = 1800;
// No place keeps its clocks further than this from UTC: a bound on a local time that needs no
// look-up of the offset.
constexpr std::int64_t widest_offset = 15 * 3600;
// Larger numbers in a rule mean "never" as much as this does.
constexpr std::int64_t largest_number = 1'000'000'000'000;

// Rounds toward minus infinity, so days before 1970 come out right: floor_div(-1, 86400) is -1,
// where plain division gives 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Window {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

enum class Frequency { daily, weekly };

struct Recurrence {
  Frequency frequency = Frequency::daily;
  std::int64_t interval = 1;
  std::optional<std::int64_t> count;
  std::optional<FeedTime> until;
  unsigned weekdays = 0;  ///< a bit per weekday, Monday the lowest; none given: the start's own
};

// An event as its lines arrive.
struct EventDraft {
  std::optional<FeedTime> start;
  std::optional<FeedTime> end;
  std::string title;
  // Of LOCATION and DESCRIPTION only their meeting links are used.
  std::optional<std::string> location_link;
  std::optional<std::string> description_link;
  bool cancelled = false;
  std::optional<Recurrence> recurrence;
  std::vector<FeedTime> excluded;
};

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
           const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
           return upper(x) == upper(y);
         });
}

std::optional<std::int64_t> read_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Clamping at every digit keeps value at most 10^12, so value * 10 + 9 cannot overflow however
    // many digits follow.
    value = std::min(value * 10 + (c - '0'), largest_number);
  }
  return value;
}

// Monday 0 to Sunday 6; day 0 (1 January 1970) was a Thursday.
int weekday_of(std::int64_t day) { return static_cast<int>(day + 3 - floor_div(day + 3, 7) * 7); }
// Weeks run Monday to Sunday: day 0, a Thursday, is in week 0, and day 4, a Monday, starts week 1.
std::int64_t week_of(std::int64_t day) { return floor_div(day + 3, 7); }

std::optional<int> weekday_named(std::string_view item) {
  static constexpr std::string_view names[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  // Leading digits and signs, the ordinal in items like "-1SU", are passed over and ignored.
  const auto letters = item.find_first_not_of("0123456789+-");
  if (letters == std::string_view::npos) return std::nullopt;
  for (int day = 0; day < 7; ++day) {
    if (same_letters(item.substr(letters), names[day])) return day;
  }
  return std::nullopt;
}

std::optional<Recurrence> read_recurrence(std::string_view value) {
  Recurrence rule;
  bool has_frequency = false;
  for (const auto part : split(value, ';')) {
    const auto equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    const auto key = part.substr(0, equals);
    const auto setting = part.substr(equals + 1);
    if (same_letters(key, "FREQ")) {
      // A FREQ other than DAILY or WEEKLY makes the rule nothing, and the event is then read as a
      // single occurrence.
      has_frequency = same_letters(setting, "DAILY") || same_letters(setting, "WEEKLY");
      rule.frequency = same_letters(setting, "WEEKLY") ? Frequency::weekly : Frequency::daily;
    } else if (same_letters(key, "INTERVAL")) {
      // A missing, zero or unreadable INTERVAL becomes 1, which also keeps the modulo in counted
      // from dividing by zero.
      rule.interval = std::max<std::int64_t>(read_number(setting).value_or(1), 1);
    } else if (same_letters(key, "COUNT")) {
      rule.count = read_number(setting);
    } else if (same_letters(key, "UNTIL")) {
      rule.until = read_feed_time(setting);
    } else if (same_letters(key, "BYDAY")) {
      for (const auto item : split(setting, ',')) {
        if (const auto day = weekday_named(item)) rule.weekdays |= 1U << *day;
      }
    }
  }
  if (!has_frequency) return std::nullopt;
  return rule;
}

std::string unescaped(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\' || at + 1 == text.size()) {
      plain += text[at];
      continue;
    }
    const char next = text[++at];
    // Only \n and \N are translated, to a space; any other escaped character stands for itself,
    // and a final lone backslash is kept.
    plain += next == 'n' || next == 'N' ? ' ' : next;
  }
  return plain;
}

std::string deck_text(std::string_view value) { return fold_for_deck(unescaped(value)); }

std::string title_text(std::string_view value) {
  auto title = deck_text(value);
  // Folded text is ASCII: a character is a byte.
  if (title.size() > most_title_characters) title.resize(most_title_characters);
  return title;
}

// Does the rule's walk count this day?
bool counted(const Recurrence& rule, std::int64_t first_day, std::int64_t day) {
  const unsigned weekday_bit = 1U << weekday_of(day);
  if (rule.frequency == Frequency::daily) {
    // A daily rule with BYDAY (Monday to Friday, say) keeps to those days, as calendar programs do.
    return (day - first_day) % rule.interval == 0 && (rule.weekdays == 0 || (rule.weekdays & weekday_bit) != 0);
  }
  // A weekly rule without BYDAY keeps the first day's weekday; with INTERVAL=2 only weeks 0, 2, 4
  // and so on, counted from the first day's week, count.
  const unsigned days = rule.weekdays != 0 ? rule.weekdays : 1U << weekday_of(first_day);
  return (days & weekday_bit) != 0 && (week_of(day) - week_of(first_day)) % rule.interval == 0;
}

// One pass over the feed: take is given each unfolded line in order, then the rvalue events() ends
// the pass.
class Reader {
 public:
  Reader(Window window, const LocalOffset& offset) : window_(window), offset_(offset) {}

  void take(std::string_view line);
  std::vector<CalendarEvent> events() &&;

 private:
  void begin(std::string_view component);
  void end(std::string_view component);
  void read_property(std::string_view name, std::string_view value);
  void finish();
  void expand(std::int64_t start, std::int64_t duration, const std::vector<std::int64_t>& excluded);
  void add(std::int64_t start, std::int64_t duration);
  void keep_earliest();

  Window window_;
  const LocalOffset& offset_;
  // Inside an event 1, inside a part of it (an alarm) more: their lines are not the event's own.
  int depth_ = 0;
  EventDraft draft_;
  std::shared_ptr<const EventText> text_;  // the draft's, made with its first occurrence
  std::vector<CalendarEvent> events_;
};

void Reader::take(std::string_view line) {
  // The value starts after the first ":" outside double quotes: a parameter may hold a quoted ":".
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (line[at] != ':' || quoted) continue;
    const auto head = line.substr(0, at);
    // Parameters after ";" are dropped, TZID among them, so a DTSTART with a TZID is read as the
    // PC's local time unless its value ends in "Z".
    const auto name = head.substr(0, head.find(';'));
    const auto value = line.substr(at + 1);
    if (same_letters(name, "BEGIN")) {
      begin(value);
    } else if (same_letters(name, "END")) {
      end(value);
    } else if (depth_ == 1) {
      read_property(name, value);
    }
    return;
  }
}

void Reader::begin(std::string_view component) {
  if (same_letters(component, "VEVENT")) {
    draft_ = {};
    depth_ = 1;
  } else if (depth_ > 0) {
    ++depth_;
  }
}

void Reader::end(std::string_view component) {
  if (depth_ == 0) return;
  if (same_letters(component, "VEVENT")) {
    finish();
    depth_ = 0;
  } else if (depth_ > 1) {
    --depth_;
  }
}

void Reader::read_property(std::string_view name, std::string_view value) {
  // A repeated property replaces the earlier one, except that an unreadable time keeps the earlier
  // time and EXDATE items gather across lines.
  if (same_letters(name, "DTSTART")) {
    if (const auto time = read_feed_time(value)) draft_.start = time;
  } else if (same_letters(name, "DTEND")) {
    if (const auto time = read_feed_time(value)) draft_.end = time;
  } else if (same_letters(name, "SUMMARY")) {
    draft_.title = title_text(value);
  } else if (same_letters(name, "LOCATION")) {
    draft_.location_link = find_meeting_link(deck_text(value));
  } else if (same_letters(name, "DESCRIPTION")) {
    draft_.description_link = find_meeting_link(deck_text(value));
  } else if (same_letters(name, "STATUS")) {
    draft_.cancelled = same_letters(value, "CANCELLED");
  } else if (same_letters(name, "RRULE")) {
    draft_.recurrence = read_recurrence(value);
  } else if (same_letters(name, "EXDATE")) {
    for (const auto item : split(value, ',')) {
      if (const auto time = read_feed_time(item)) draft_.excluded.push_back(*time);
    }
  }
}

void Reader::finish() {
  if (!draft_.start || draft_.start->date_only || draft_.cancelled) return;
  const auto start = unix_seconds(*draft_.start, offset_);
  const auto end = draft_.end ? unix_seconds(*draft_.end, offset_) : start;
  // For example, a start at 10:00 with no DTEND, or with a DTEND of 09:00, gives an occurrence
  // from 10:00 to 10:30.
  const auto duration = end > start ? end - start : default_duration;
  std::vector<std::int64_t> excluded;
  for (const auto& time : draft_.excluded) excluded.push_back(unix_seconds(time, offset_));
  // Sorted for the binary searches below; an exclusion removes only an occurrence at exactly that
  // instant.
  std::ranges::sort(excluded);
  text_.reset();
  if (!draft_.recurrence) {
    // The window applies to starts: a single event that began more than window_before ago is left
    // out even while it is still going.
    if (start >= window_.from && start <= window_.to && !std::ranges::binary_search(excluded, start)) {
      add(start, duration);
    }
    return;
  }
  expand(start, duration, excluded);
}

// Walks day by day from the first day at the first start's wall-clock time. A local start keeps its
// wall-clock time across a change of daylight saving: each candidate takes its own day's offset.
void Reader::expand(std::int64_t start, std::int64_t duration, const std::vector<std::int64_t>& excluded) {
  const auto& rule = *draft_.recurrence;
  const auto first = *draft_.start;
  // The day and the time of day come from the written wall-clock time, so every later day keeps
  // the same written time.
  const auto first_day = floor_div(first.wall, day_seconds);
  const auto time_of_day = first.wall - first_day * day_seconds;
  const auto until = rule.until ? unix_seconds(*rule.until, offset_) : std::numeric_limits<std::int64_t>::max();
  std::int64_t used = 0;
  // The walk is bounded by most_recurrence_days from the first day, so a rule that began longer
  // ago than that gives nothing in the window.
  for (std::int64_t day = first_day; day < first_day + most_recurrence_days; ++day) {
    const FeedTime candidate{day * day_seconds + time_of_day, first.utc, false};
    // The true instant is at least wall - widest_offset, so once that passes the window's end no
    // later day can fall inside it.
    if (candidate.wall - widest_offset > window_.to) break;
    if (!counted(rule, first_day, day)) continue;
    // COUNT is used up by every counted day, including days before the window and days that EXDATE
    // removes.
    if (rule.count && used >= *rule.count) break;
    ++used;
    // Well before the window and UNTIL, a candidate only counts; its exact time is not needed.
    if (candidate.wall + widest_offset < window_.from && candidate.wall + widest_offset <= until) continue;
    const auto at = day == first_day ? start : unix_seconds(candidate, offset_);
    // Candidates grow day by day, so the first one past the window or past UNTIL ends the walk.
    if (at > window_.to || at > until) break;
    if (at >= window_.from && !std::ranges::binary_search(excluded, at)) add(at, duration);
  }
}

void Reader::add(std::int64_t start, std::int64_t duration) {
  // The link is LOCATION's meeting link, else DESCRIPTION's, else empty.
  if (!text_) {
    text_ = std::make_shared<const EventText>(
        EventText{draft_.title, draft_.location_link.value_or(draft_.description_link.value_or(""))});
  }
  events_.push_back({start, start + duration, text_});
  // Occurrences arrive event by event, not in start order; trimming whenever twice most_events
  // pile up bounds the memory without changing which occurrences the final cut keeps.
  if (events_.size() >= 2 * most_events) keep_earliest();
}

void Reader::keep_earliest() {
  const auto by_start = [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; };
  std::ranges::stable_sort(events_, by_start);
  if (events_.size() > most_events) events_.resize(most_events);
}

std::vector<CalendarEvent> Reader::events() && {
  // This last trim also sorts, so the list is in start order even when it is short.
  keep_earliest();
  return std::move(events_);
}

}  // namespace

std::optional<FeedTime> read_feed_time(std::string_view value) {
  value = trim(value);
  // The date is the first eight characters; a value of up to 14 characters is read as a date only,
  // and its remainder goes unchecked.
  if (value.size() < 8) return std::nullopt;
  const auto year = read_number(value.substr(0, 4));
  const auto month = read_number(value.substr(4, 2));
  const auto day_of_month = read_number(value.substr(6, 2));
  if (!year || !month || !day_of_month) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day_of_month))};
  if (!date.ok()) return std::nullopt;
  const std::int64_t day = std::chrono::sys_days(date).time_since_epoch().count();
  if (value.size() <= 14) return FeedTime{day * day_seconds, false, true};
  // A longer value needs "T" after the date; "T093000", for instance, adds 9 * 3600 + 30 * 60 =
  // 34200 seconds to the day's.
  if (value[8] != 'T') return std::nullopt;
  const auto hours = read_number(value.substr(9, 2));
  const auto minutes = read_number(value.substr(11, 2));
  const auto seconds = read_number(value.substr(13, 2));
  if (!hours || !minutes || !seconds) return std::nullopt;
  return FeedTime{day * day_seconds + *hours * 3600 + *minutes * 60 + *seconds, value.ends_with('Z'), false};
}

std::int64_t unix_seconds(FeedTime time, const LocalOffset& offset) {
  if (time.utc) return time.wall;
  // The offset is rounded to whole minutes, half up: 3599 becomes 60 minutes, and -19790 becomes
  // -330 minutes.
  const auto minutes = floor_div(offset(time.wall) + 30, 60);
  return time.wall - minutes * 60;
}

std::vector<CalendarEvent> parse_calendar(std::string_view body, std::int64_t now, const LocalOffset& offset) {
  Reader reader({now - window_before, now + window_after}, offset);
  // A line that begins with a space or a tab continues the one before it.
  std::string line;
  bool has_line = false;
  for (std::size_t at = 0; at < body.size();) {
    auto end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    auto physical = body.substr(at, end - at);
    at = end + 1;
    if (physical.ends_with('\r')) physical.remove_suffix(1);
    if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      // The leading space or tab is dropped; line never exceeds most_line_bytes, so the
      // subtraction cannot wrap.
      line.append(physical.substr(1, most_line_bytes - line.size()));
      continue;
    }
    // A line is handed on only once the next physical line shows it has no more continuations.
    if (has_line) reader.take(line);
    line.assign(physical.substr(0, most_line_bytes));
    has_line = true;
  }
  if (has_line) reader.take(line);
  return std::move(reader).events();
}

}  // namespace korrimand::calendar
