/*
 * Maps the action, condition and live face enums to their JSON names, and maps action and
 * condition names back to enums. Each name function is a switch over every enumerator of its enum.
 * The reverse lookups scan the fixed all_action_types and all_cond_types arrays with find_by_name,
 * so only types listed in those arrays can be found by name. No reverse lookup is given for live
 * face kinds.
 */
#include "profile/profile.h"

#include <algorithm>

namespace korrimand {
namespace {

// Linear scan that compares each value's name exactly and case-sensitively. It returns the first
// match, or nullopt when nothing matches.
template <typename Enum, std::size_t N>
std::optional<Enum> find_by_name(const std::array<Enum, N>& all, std::string_view (*name_of)(Enum),
                                 std::string_view name) {
  const auto found = std::find_if(all.begin(), all.end(), [&](Enum value) { return name_of(value) == name; });
  if (found == all.end()) return std::nullopt;
  return *found;
}

}  // namespace

std::string_view action_type_name(ActionType type) {
  switch (type) {
    case ActionType::none:
      return "none";
    case ActionType::key:
      return "key";
    case ActionType::media:
      return "media";
    case ActionType::goto_page:
      return "goto_page";
    case ActionType::goto_profile:
      return "goto_profile";
    case ActionType::launch:
      return "launch";
    case ActionType::shell:
      return "shell";
    case ActionType::http:
      return "http";
    case ActionType::url:
      return "url";
    case ActionType::pin_toggle:
      return "pin_toggle";
    case ActionType::repeat:
      return "repeat";
    case ActionType::timer:
      return "timer";
    case ActionType::toggle:
      return "toggle";
    case ActionType::oracle:
      return "oracle";
    case ActionType::join_meeting:
      return "join_meeting";
    case ActionType::text:
      return "text";
    case ActionType::extension:
      return "extension";
    case ActionType::sequence:
      return "sequence";
    case ActionType::delay:
      return "delay";
  }
  // Reached only for a value outside the enumerators, which reads as "none".
  return "none";
}

std::optional<ActionType> action_type_from_name(std::string_view name) {
  // For example, "goto_page" gives ActionType::goto_page, while "Goto_Page" or "" gives nullopt.
  return find_by_name(all_action_types, action_type_name, name);
}

std::string_view cond_type_name(CondType type) {
  switch (type) {
    case CondType::meeting_within:
      return "meeting_within";
    case CondType::title_contains:
      return "title_contains";
    case CondType::app_is:
      return "app_is";
    case CondType::state:
      return "state";
    case CondType::time_between:
      return "time_between";
    case CondType::field:
      return "field";
    case CondType::all:
      return "all";
    case CondType::any:
      return "any";
    case CondType::not_:
      // The enumerator is named not_ because `not` is an alternative operator token in C++ and
      // cannot be an identifier; the JSON name is "not".
      return "not";
  }
  // Reached only for a value outside the enumerators, which reads as "all".
  return "all";
}

std::optional<CondType> cond_type_from_name(std::string_view name) {
  return find_by_name(all_cond_types, cond_type_name, name);
}

std::string_view live_kind_name(LiveKind kind) {
  switch (kind) {
    case LiveKind::media:
      return "media";
    case LiveKind::timer:
      return "timer";
    case LiveKind::disk:
      return "disk";
    case LiveKind::meeting:
      return "meeting";
    case LiveKind::oracle:
      return "oracle";
    case LiveKind::widget:
      // Only the kind's name is returned. The object form {"widget": id} is built by the JSON
      // writer.
      return "widget";
  }
  // Reached only for a value outside the enumerators, which reads as "media".
  return "media";
}

}  // namespace korrimand
