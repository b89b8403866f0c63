/*
 * Turns a press report from the deck into its effects. handle_press decodes the report and raises
 * button_pressed for package rules. It records the press for the oracle and asks it again, then
 * resolves the reported id through action_for_press and dispatches the action in run. The
 * suggestion is moved out before it is asked for again, so an oracle tap acts on the answer the
 * tiles showed when the user pressed.
 */
#include "daemon/press.h"

#include "actions/runners.h"
#include "actions/timers.h"
#include "context/foreground.h"
#include "daemon/oracle.h"
#include "daemon/package_events.h"
#include "daemon/tray.h"
#include "home/log.h"

namespace korrimand::daemon {
namespace {

constexpr std::size_t press_report_size = 4;

// Slot taps are stored flat across all profiles: the profile's first page plus the current page
// gives a global page, times cols × rows, plus the slot. For example, first page 4, page 1, a 5 ×
// 3 grid and slot 2 give (4 + 1) × 15 + 2 = 77. An index past the table, or no profile shown,
// gives null.
const SlotTap* slot_entry(const DaemonState& state, int slot) {
  const auto& config = state.compiled.config;
  if (!state.current_profile || *state.current_profile >= config.first_pages.size()) return nullptr;
  const auto page = static_cast<std::size_t>(config.first_pages[*state.current_profile]) +
                    static_cast<std::size_t>(state.current_page);
  const auto entry = page * static_cast<std::size_t>(config.cols * config.rows) + static_cast<std::size_t>(slot);
  return entry < config.slot_taps.size() ? &config.slot_taps[entry] : nullptr;
}

std::string shown_profile_name(const DaemonState& state) {
  const auto* profile = shown_profile(state);
  return profile ? profile->name : std::string();
}

void log_failure(std::string_view what, const Status& result) {
  if (!result) log_line(fmt::format("{}: {}", what, result.error()));
}

void join_meeting(const DaemonState& state) {
  if (!state.meeting || state.meeting->link.empty()) {
    log_line("nothing to join: no meeting with a link");
    return;
  }
  log_failure("join failed", actions::open_link(state.meeting->link));
}

// `suggestion` is the oracle's answer as the tiles showed it when the press came.
void run(DaemonState& state, const ActionSpec& action, const std::optional<usage::Suggestion>& suggestion) {
  switch (action.type) {
    case ActionType::pin_toggle:
      // The tray menu is rebuilt so its pin item follows the new state.
      toggle_pin(state.pinned);
      refresh_tray_menu(state);
      break;
    case ActionType::timer: actions::timer_press(state.actions.timers, action.action, action.name, action.secs); break;
    case ActionType::toggle: log_failure("toggle failed", actions::run_pc_action(action, state.actions)); break;
    case ActionType::oracle: run_oracle(state, suggestion); break;
    case ActionType::join_meeting: join_meeting(state); break;
    case ActionType::extension: log_failure("extension action failed", run_capability(state, action.action, true)); break;
    case ActionType::media:
    case ActionType::launch:
    case ActionType::shell:
    case ActionType::http:
    case ActionType::url:
    case ActionType::text: log_failure("action failed", actions::run_action(action)); break;
    // Other types need nothing on the PC side.
    default: break;  // the deck ran it itself
  }
}

}  // namespace

const ActionSpec* action_for_press(const DaemonState& state, int slot, std::uint8_t action_id) {
  const auto* entry = slot_entry(state, slot);
  const auto& shown = state.resolved_tiles;
  // The tile's current face answers only when the slot is swappable and the reported id still
  // matches the compiled one. A press then runs the tap of the alternate the deck shows. Without
  // resolved tiles, as after forget_after, the press falls back to the id in pc_actions, and an id
  // past that table gives null.
  if (entry && entry->swappable && entry->arg == action_id && static_cast<std::size_t>(slot) < shown.size()) {
    return &shown[static_cast<std::size_t>(slot)].tap;
  }
  const auto& table = state.compiled.config.pc_actions;
  return action_id < table.size() ? &table[action_id] : nullptr;
}

void handle_press(DaemonState& state, std::span<const std::uint8_t> payload) {
  // Byte 0 is not read here; byte 1 is the slot, byte 2 is nonzero for a hold, and byte 3 is the
  // action id.
  if (payload.size() < press_report_size) return;
  const int slot = payload[1];
  const bool hold = payload[2] != 0;
  const std::uint8_t action_id = payload[3];
  // Rules see the press before the action is looked up, so they see it even for an unregistered
  // id; `connected` is passed as true.
  raise_event(state, button_pressed_event(shown_profile_name(state), state.current_page, slot, hold), true);
  const auto pressed = record_press(state, slot, hold);
  // Moved out before refresh_suggestion overwrites state.suggestion with an answer that already
  // counts this press.
  const auto shown_suggestion = std::move(state.suggestion);
  refresh_suggestion(state, pressed);
  const auto* action = action_for_press(state, slot, action_id);
  if (action == nullptr) {
    log_line(fmt::format("press reported action id {}, which no profile registered", action_id));
    return;
  }
  run(state, *action, shown_suggestion);
}

}  // namespace korrimand::daemon
