#pragma once
// The connected half of each pass: reading what the deck reports, and the once-a-second tick that
// follows the program in front and keeps the strip's status fresh.

#include "daemon/state.h"

namespace korrimand::daemon {

/// How many status frames in a row may time out before the link is dropped.
inline constexpr int max_missed_ticks = 10;

/// Every frame the deck sent since the last pass: page reports move the current page; a failed read
/// is "link lost".
void reading_step(DaemonState& state);

/// Once a second: the profile for the window in front, then the strip's status frame.
void tick_step(DaemonState& state);

/// The tick's look at the program in front: when its process name changed and is not empty,
/// "application.changed" is raised and the usage log records the name (never the title). An empty
/// name is remembered too, so coming back to a program counts again.
void announce_application(DaemonState& state);

/// The tick's part after a profile change: the oracle asked afresh with no press yet, and
/// "deck.changed" raised once the profile shown is a real one.
void announce_profile(DaemonState& state);

/// The pixel-run frames one tick may spend on pictures.
inline constexpr int drawing_budget_per_tick = 150;

}  // namespace korrimand::daemon
