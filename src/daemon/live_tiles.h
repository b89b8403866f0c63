#pragma once
// The live tiles of the page shown, painted by the daemon each tick: each face is drawn, the
// rectangle that changed is sent within the tick's budget, and the tile's light follows it.

#include "daemon/state.h"

namespace korrimand::daemon {

/// The tick's part: repaints the page's live tiles while the drawing budget lasts.
void live_tiles_step(DaemonState& state);

}  // namespace korrimand::daemon
