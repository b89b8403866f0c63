#pragma once
// The dial at the strip's right end, redrawn every tick as the rectangle that changed: the clock, or
// the ring counting down to the next meeting and through it; the sync's check mark holds its place
// for a second after a sync.

#include "daemon/state.h"

namespace korrimand::daemon {

/// The tick's part: draws the dial for now and sends what changed, unless the dial is held.
void dial_step(DaemonState& state);

}  // namespace korrimand::daemon
