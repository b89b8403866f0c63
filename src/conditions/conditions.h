#pragma once
// Conditions: small predicates over what the daemon knows at a tick (the window in front, the next
// meeting, the time of day, the state store) and, for package rules, the event being handled. The
// one evaluator for tile alternates and rules alike. Conditions never fail: whatever cannot be
// read makes its condition false.

#include <cstdint>
#include <map>
#include <string>

#include "profile/profile.h"
#include "readings/state_store.h"

namespace korrimand {

/// An event's fields by name, each as text ("hold" as "true" or "false").
using EventFields = std::map<std::string, std::string, std::less<>>;

/// What a condition reads. The pointers may be null: no states, no event.
struct CondContext {
  bool meeting_known = false;
  std::int64_t seconds_to_meeting = 0;  ///< negative once the meeting has begun
  std::string title{};                  ///< of the window in front, as the strip shows it
  std::string process{};                ///< of the window in front; empty when unknown
  const StateStore* states = nullptr;
  int minute_of_day = 0;  ///< local hour x 60 + minute
  const EventFields* event = nullptr;  ///< package rules only; never for alternates
};

/// Whether the condition holds in the context.
[[nodiscard]] bool eval_cond(const Cond& cond, const CondContext& context);

/// A state value's truth: a boolean itself, a number when not zero, a text when not empty.
[[nodiscard]] bool state_truth(const StateValue& value);

/// "H:MM" as minutes of the day: split at the first ":", each side trimmed and read as decimal
/// digits (a leading "+" allowed), the hour below 24 and the minute below 60.
[[nodiscard]] std::optional<int> parse_time_of_day(std::string_view text);

}  // namespace korrimand
