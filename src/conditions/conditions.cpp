/*
 * Evaluates a condition tree against one snapshot of what the daemon knows, dispatching on the
 * condition's type and recursing for all, any and not. Leaves read the window title, the process,
 * the meeting countdown, the time of day, the state store or the event's fields; a null pointer,
 * missing key, unreadable time or wrong value type makes the leaf false instead of failing.
 */
#include "conditions/conditions.h"

#include <algorithm>
#include <charconv>

#include "base/letter_case.h"
#include "base/text.h"

namespace korrimand {
namespace {

std::optional<int> parse_decimal(std::string_view text) {
  text = trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  // Only digits may remain after trimming and one optional "+", so "-5" or "1a" is refused before
  // from_chars, which still refuses values too big for int.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool time_between(const Cond& cond, int minute_of_day) {
  const auto from = parse_time_of_day(cond.from);
  const auto to = parse_time_of_day(cond.to);
  if (!from || !to) return false;
  // From 9:00 (540) to 17:00 (1020) holds for minutes 540 to 1019; equal ends give an empty range
  // that never holds.
  if (*to >= *from) return *from <= minute_of_day && minute_of_day < *to;
  // From 22:00 (1320) to 6:00 (360) holds from 1320 on and below 360.
  return minute_of_day >= *from || minute_of_day < *to;  // across midnight
}

bool state_holds(const Cond& cond, const StateStore* states) {
  if (states == nullptr) return false;
  const auto found = states->find(cond.key);
  if (found == states->end()) return false;
  const auto& value = found->second;
  // `is` compares truth alone; without it, the bounds apply to numbers only, and no bounds at all
  // means plain truth.
  if (cond.is) return state_truth(value) == *cond.is;
  if (!cond.at_least && !cond.at_most) return state_truth(value);
  const auto* number = std::get_if<double>(&value);
  if (number == nullptr) return false;
  return (!cond.at_least || *number >= *cond.at_least) && (!cond.at_most || *number <= *cond.at_most);
}

bool field_holds(const Cond& cond, const EventFields* event) {
  if (event == nullptr) return false;
  const auto found = event->find(cond.field);
  if (found == event->end()) return false;
  // field_is wins over contains; with neither, the field's presence is enough.
  if (!cond.field_is.empty()) return equal_ignoring_ascii_case(found->second, cond.field_is);
  if (!cond.contains.empty()) return ascii_lower(found->second).find(ascii_lower(cond.contains)) != std::string::npos;
  return true;
}

}  // namespace

bool state_truth(const StateValue& value) {
  if (const auto* on = std::get_if<bool>(&value)) return *on;
  if (const auto* number = std::get_if<double>(&value)) return *number != 0;
  return !std::get<std::string>(value).empty();
}

std::optional<int> parse_time_of_day(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto hour = parse_decimal(text.substr(0, colon));
  const auto minute = parse_decimal(text.substr(colon + 1));
  if (!hour || !minute || *hour >= 24 || *minute >= 60) return std::nullopt;
  return *hour * 60 + *minute;
}

bool eval_cond(const Cond& cond, const CondContext& context) {
  switch (cond.type) {
    case CondType::meeting_within:
      // A meeting 240 seconds away holds for minutes = 5 (300 >= 240); a begun meeting has
      // negative seconds and keeps holding.
      return context.meeting_known && static_cast<std::int64_t>(cond.minutes) * 60 >= context.seconds_to_meeting;
    case CondType::title_contains:
      return unicode_lower(context.title).find(unicode_lower(cond.text)) != std::string::npos;
    case CondType::app_is: return equal_ignoring_ascii_case(context.process, cond.app);
    case CondType::state: return state_holds(cond, context.states);
    case CondType::time_between: return time_between(cond, context.minute_of_day);
    case CondType::field: return field_holds(cond, context.event);
    case CondType::all:
      return std::ranges::all_of(cond.conditions, [&](const Cond& part) { return eval_cond(part, context); });
    case CondType::any:
      return std::ranges::any_of(cond.conditions, [&](const Cond& part) { return eval_cond(part, context); });
    case CondType::not_: return !eval_cond(*cond.condition, context);
  }
  return false;
}

}  // namespace korrimand
