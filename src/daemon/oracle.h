#pragma once
// The daemon's side of the usage log and the oracle: presses and programs in front are recorded while
// the user has the log switched on, the suggestion is asked for after every press and at every profile
// change, and an "oracle" tap replays the suggested tile's own tap.

#include <optional>
#include <string_view>

#include "daemon/state.h"
#include "usage/usage_log.h"

namespace korrimand::daemon {

/// Records a press of `slot` on the page shown and returns the place recorded: a tap on an oracle tile
/// with a suggestion counts as a press of the suggested tile, as that is what it runs.
usage::TilePlace record_press(const DaemonState& state, int slot, bool hold);

/// Asks the oracle again for the profile shown, after a press of `last` (none: the profile has just
/// been shown) and holds its answer.
void refresh_suggestion(DaemonState& state, std::optional<usage::TilePlace> last);

/// Records the program that came to the front, by its process name alone: never its window's title.
void record_application(std::string_view process);

/// An "oracle" tap: runs the own tap of the suggested tile (`suggestion`, as its tile showed it) when
/// it is still in the profile shown.
void run_oracle(DaemonState& state, const std::optional<usage::Suggestion>& suggestion);

}  // namespace korrimand::daemon
