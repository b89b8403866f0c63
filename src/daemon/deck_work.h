#pragma once
// The work the daemon does on request: a sync over the link it holds, and a firmware update.

#include "daemon/state.h"

namespace korrimand::daemon {

/// When a sync was asked for: the profiles compiled again and pushed over the link; the deck is then
/// told again which profile to show. A failed push closes the link; a compile failure keeps it.
void sync_step(DaemonState& state);

/// When a firmware update was asked for: deck-flash.txt names the file, else the carried image; the
/// link is closed for it and found again afterwards.
void firmware_step(DaemonState& state);

}  // namespace korrimand::daemon
