/*
 * Edits a condition: a chooser over six offered kinds, then the fields of the chosen kind. A kind
 * missing from `offered_conditions`, such as all, any or not_, is shown read-only through
 * `describe_cond` and never changed. Choosing another kind replaces the whole condition with
 * `default_condition`, so the old kind's fields are dropped. A state condition stores its test in
 * which of `is`, `at_least` and `at_most` are set; `state_test_of` reads that encoding and
 * `set_state_test` writes it.
 */
#include "studio/condition_editor.h"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "conditions/conditions.h"
#include "profile/describe_cond.h"
#include "studio/gui_probe.h"
#include "studio/inspector_fields.h"
#include "studio/studio_view.h"
#include "platform/wording.h"

namespace korrimand::studio {
namespace {

// The chooser's order and wording; a type with no entry here has no word, and `condition_editor`
// treats it as written by hand.
constexpr std::array<std::pair<CondType, std::string_view>, 6> offered_conditions = {{
    {CondType::meeting_within, "meeting within"},
    {CondType::title_contains, "title contains"},
    {CondType::app_is, "app is"},
    {CondType::state, "state"},
    {CondType::time_between, "between"},
    {CondType::field, "event field"},
}};

constexpr const char* event_field_hover =
    "a field of the event that fired - only ever true for a package rule, never for a tile.";

// What a state must be: on, off, or its number against one or two bounds.
enum class StateTest { on, off, at_least, at_most, between };
constexpr std::array<std::pair<StateTest, const char*>, 5> state_tests = {{
    {StateTest::on, "on"},
    {StateTest::off, "off"},
    {StateTest::at_least, "at least"},
    {StateTest::at_most, "at most"},
    {StateTest::between, "between"},
}};

// `is` takes precedence over the bounds, and a condition with none of the three set reads as "on".
StateTest state_test_of(const Cond& cond) {
  if (cond.is) return *cond.is ? StateTest::on : StateTest::off;
  if (cond.at_least && cond.at_most) return StateTest::between;
  if (cond.at_least) return StateTest::at_least;
  if (cond.at_most) return StateTest::at_most;
  return StateTest::on;
}

void set_state_test(Cond& cond, StateTest test) {
  // Existing bounds carry over: switching from at_most 30 to between gives at_least 30 and at_most
  // 30; with neither set, low is 0 and high is 100.
  const double low = cond.at_least.value_or(cond.at_most.value_or(0));
  const double high = cond.at_most.value_or(cond.at_least.value_or(100));
  // Clearing all three first leaves only the fields of the chosen test set.
  cond.is.reset();
  cond.at_least.reset();
  cond.at_most.reset();
  switch (test) {
    case StateTest::on: cond.is = true; break;
    case StateTest::off: cond.is = false; break;
    case StateTest::at_least: cond.at_least = low; break;
    case StateTest::at_most: cond.at_most = high; break;
    case StateTest::between:
      cond.at_least = low;
      cond.at_most = high;
      break;
  }
}

bool kind_chooser(const std::string& label, Cond& cond) {
  bool changed = false;
  const auto chooser = label + " when";
  ImGui::SetNextItemWidth(-1);
  const std::string shown(condition_kind_word(cond.type));
  if (ImGui::BeginCombo(("##" + chooser).c_str(), shown.c_str())) {
    for (const auto& [type, word] : offered_conditions) {
      // Selecting the kind already chosen keeps its fields instead of resetting them.
      if (ImGui::Selectable(std::string(word).c_str(), type == cond.type) && type != cond.type) {
        cond = default_condition(type);
        changed = true;
      }
      note_item(fmt::format("{}: {}", chooser, word));
      if (type == CondType::field) hover_text(event_field_hover);
    }
    ImGui::EndCombo();
  }
  note_item(chooser);
  return changed;
}

bool number_bound(const std::string& label, const char* caption, std::optional<double>& bound) {
  // An unset bound draws nothing, so only the bounds the current test uses appear.
  if (!bound) return false;
  ImGui::TextUnformatted(caption);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-1);
  double value = *bound;
  const auto id = fmt::format("##{} {}", label, caption);
  // "%g" shows 50 rather than 50.000000; the `value != *bound` check stops a commit of the same
  // number from counting as a change.
  const bool changed = ImGui::InputDouble(id.c_str(), &value, 0, 0, "%g") && value != *bound;
  note_item(fmt::format("{} {}", label, caption));
  if (changed) bound = value;
  return changed;
}

bool state_fields(InspectorState& state, const std::string& label, Cond& cond) {
  bool changed = text_field(state, FieldLook{"state", label + " state key", "toggle.name or package.id.state"}, cond.key);
  const auto test = state_test_of(cond);
  const auto chooser = label + " must be";
  ImGui::SetNextItemWidth(-1);
  // Indexing by the enum works because `state_tests` lists the tests in the enum's order.
  if (ImGui::BeginCombo(("##" + chooser).c_str(), state_tests[static_cast<std::size_t>(test)].second)) {
    for (const auto& [choice, word] : state_tests) {
      if (ImGui::Selectable(word, choice == test) && choice != test) {
        set_state_test(cond, choice);
        changed = true;
      }
      note_item(fmt::format("{}: {}", chooser, word));
    }
    ImGui::EndCombo();
  }
  note_item(chooser);
  changed |= number_bound(label, "at least", cond.at_least);
  changed |= number_bound(label, "at most", cond.at_most);
  return changed;
}

bool time_field(InspectorState& state, const std::string& label, const char* caption, std::string& time) {
  const bool changed = text_field(state, FieldLook{caption, fmt::format("{} {}", label, caption), "09:00"}, time);
  // The warning is drawn on every frame in which the stored text fails `parse_time_of_day`, not
  // only when it has just been edited.
  if (!parse_time_of_day(time)) warning_line(fmt::format("{} is not a time like 09:00, so this never holds", time));
  return changed;
}

bool condition_fields(InspectorState& state, const std::string& label, Cond& cond) {
  switch (cond.type) {
    case CondType::meeting_within: {
      long long minutes = cond.minutes;
      // `number_field` limits the value to 0..65535, the range of `std::uint16_t`, so the cast
      // cannot wrap.
      if (!number_field(state, FieldLook{"minutes", label + " minutes"}, minutes, 0, 65535)) return false;
      cond.minutes = static_cast<std::uint16_t>(minutes);
      return true;
    }
    case CondType::title_contains:
      return text_field(state, FieldLook{"text", label + " title text", "part of a window title"}, cond.text);
    case CondType::app_is: {
      const auto hint = fmt::format("e.g. {}", platform::system_wording().example_app);
      return text_field(state, FieldLook{"app", label + " app", hint.c_str()}, cond.app);
    }
    case CondType::state: return state_fields(state, label, cond);
    case CondType::time_between: {
      const bool from = time_field(state, label, "from", cond.from);
      const bool to = time_field(state, label, "to", cond.to);
      // Both fields are drawn before the results are combined; writing `time_field(...) ||
      // time_field(...)` would skip drawing "to" in any frame where "from" changed.
      return from || to;
    }
    case CondType::field: {
      bool changed = text_field(state, FieldLook{"field", label + " field"}, cond.field);
      changed |= text_field(state, FieldLook{"is", label + " field is", "may be empty"}, cond.field_is);
      changed |= text_field(state, FieldLook{"contains", label + " field contains", "may be empty"}, cond.contains);
      return changed;
    }
    case CondType::all:
    case CondType::any:
    // These kinds have no word in `offered_conditions`, so `condition_editor` returns before
    // reaching here.
    case CondType::not_: break;
  }
  return false;
}

}  // namespace

std::string_view condition_kind_word(CondType type) {
  for (const auto& [offered, word] : offered_conditions) {
    if (offered == type) return word;
  }
  // Empty for any kind that is not offered, which marks it as not editable.
  return {};
}

// Only meeting_within, state and time_between get starting values; other kinds keep a plain `Cond`
// apart from the type.
Cond default_condition(CondType type) {
  Cond cond;
  cond.type = type;
  switch (type) {
    case CondType::meeting_within: cond.minutes = 5; break;
    case CondType::state: cond.is = true; break;
    case CondType::time_between:
      cond.from = "09:00";
      cond.to = "17:00";
      break;
    default: break;
  }
  return cond;
}

bool condition_editor(InspectorState& state, const std::string& label, Cond& cond) {
  ImGui::TextUnformatted("When");
  // A kind with no word cannot be chosen or edited here, so it is shown as its description and
  // left as it is, returning false.
  if (condition_kind_word(cond.type).empty()) {
    quiet_line(describe_cond(cond));
    note_item(label + " when");
    quiet_line("written by hand. Studio keeps it as it is; edit the JSON to change it.");
    return false;
  }
  bool changed = kind_chooser(label, cond);
  // Repeats the event-field hover on the closed chooser, since the one inside the combo only shows
  // while it is open.
  if (cond.type == CondType::field) hover_text(event_field_hover);
  // Runs on the kind as it stands after any choice made this frame, so a newly chosen kind's
  // fields appear at once.
  changed |= condition_fields(state, label, cond);
  return changed;
}

}  // namespace korrimand::studio
