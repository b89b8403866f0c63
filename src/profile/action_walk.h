#pragma once
// Every action a tile can run, reached one by one: the tap, the hold, each alternate's tap, and
// inside them the branches of toggles and the steps of sequences. Edits that renumber targets (page
// jumps after a reflow, profile links after profiles move) share this walk.

#include "profile/profile.h"

namespace korrimand {

/// Calls `visit` on `action` and on every action nested in it.
template <typename Visit>
void visit_actions(ActionSpec& action, Visit& visit) {
  visit(action);
  if (action.type == ActionType::toggle) {
    // Only branches that do something can hold a target; leave empty boxes empty.
    if (action.on->type != ActionType::none) visit_actions(action.on.edit(), visit);
    if (action.off->type != ActionType::none) visit_actions(action.off.edit(), visit);
  }
  if (action.type == ActionType::sequence) {
    for (ActionSpec& step : action.steps) visit_actions(step, visit);
  }
}

/// Calls `visit` on every action of the tile, nested ones included.
template <typename Visit>
void visit_actions(TileSpec& tile, Visit&& visit) {
  visit_actions(tile.tap, visit);
  visit_actions(tile.hold, visit);
  for (Variant& alternate : tile.when) {
    if (alternate.tap) visit_actions(*alternate.tap, visit);
  }
}

}  // namespace korrimand
