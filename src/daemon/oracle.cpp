/*
 * Links presses and the program in front to the usage log, and turns the log's suggestion into an
 * action. record_press logs each press under the shown profile. refresh_suggestion asks the log
 * for the next tile, and run_oracle runs the tap action of the suggested tile.
 */
#include "daemon/oracle.h"

#include "actions/runners.h"
#include "base/clock.h"
#include "home/data_dir.h"
#include "home/log.h"

namespace korrimand::daemon {
namespace {

bool oracle_tap(const DaemonState& state, int slot, bool hold) {
  const auto& shown = state.resolved_tiles;
  // True only for a tap, not a hold, on a shown tile whose tap is the oracle action.
  return !hold && static_cast<std::size_t>(slot) < shown.size() &&
         shown[static_cast<std::size_t>(slot)].tap.type == ActionType::oracle;
}

}  // namespace

usage::TilePlace record_press(const DaemonState& state, int slot, bool hold) {
  // Page and slot are cut to 8 bits for the record.
  auto place = usage::TilePlace{static_cast<std::uint8_t>(state.current_page), static_cast<std::uint8_t>(slot)};
  // An oracle tap with a suggestion is logged as the tile it stood for, so the log records the
  // real target.
  if (state.suggestion && oracle_tap(state, slot, hold)) place = state.suggestion->place;
  const auto* profile = shown_profile(state);
  // With no profile shown, the press is logged under an empty profile name.
  usage::record_usage(data_dir(), usage::press_record(unix_seconds_now(), profile ? profile->name : std::string(),
                                                      place.page, place.tile, hold));
  return place;
}

void refresh_suggestion(DaemonState& state, std::optional<usage::TilePlace> last) {
  const auto* profile = shown_profile(state);
  // With no profile shown, the suggestion is cleared.
  state.suggestion = profile ? usage::suggest_from_file(data_dir(), *profile, last, unix_seconds_now()) : std::nullopt;
}

void record_application(std::string_view process) {
  usage::record_usage(data_dir(), usage::app_record(unix_seconds_now(), process));
}

void run_oracle(DaemonState& state, const std::optional<usage::Suggestion>& suggestion) {
  const auto* profile = shown_profile(state);
  // A missing profile, a missing suggestion, or no tile at the suggested place all end in the log
  // line below.
  const auto* tile = profile && suggestion ? usage::tile_at(*profile, suggestion->place) : nullptr;
  if (tile == nullptr) {
    log_line("oracle has nothing to run yet");
    return;
  }
  if (auto done = actions::run_pc_action(tile->tap, state.actions); !done) {
    // A failed action is only logged; the suggestion is not changed.
    log_line(fmt::format("oracle press failed: {}", done.error()));
  }
}

}  // namespace korrimand::daemon
