#pragma once
// The alternates of the page shown: resolved at every tick, the faces of the tiles that changed
// rendered and sent after the live tiles, and the resolved tiles kept for the presses.

#include "conditions/conditions.h"
#include "daemon/state.h"

namespace korrimand::daemon {

/// What conditions read at this tick (no event: alternates never see one).
[[nodiscard]] CondContext cond_context(const DaemonState& state);

/// Resolves the page's alternates; when the resolution changed, rebuilds the resolved tiles and
/// renders the faces of the tiles that changed face.
void alternates_step(DaemonState& state);

/// While the budget lasts, sends the faces that `alternates_step` left waiting.
void pending_faces_step(DaemonState& state);

}  // namespace korrimand::daemon
