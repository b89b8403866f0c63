#pragma once
// Keeping a link to the deck: finding it at most every 2 seconds, saying once why none could be
// used, and telling the tray and deck-device.txt whenever the link comes or goes.

#include "daemon/state.h"

namespace korrimand::daemon {

/// How long the loop waits between attempts to find the deck.
inline constexpr auto attempt_interval = std::chrono::seconds(2);

/// Without a link and 2 s after the last attempt: looks for the deck once.
void connection_step(DaemonState& state);

/// When the link came or went since the last pass: the tray, deck-device.txt and the update notice.
void link_state_step(DaemonState& state);

/// Drops the link after a failure that was logged.
void close_link(DaemonState& state);

}  // namespace korrimand::daemon
