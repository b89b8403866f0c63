#pragma once
// What the daemon does with a press the deck reports: finds the action behind the reported id,
// taking the tile's current face into account, and runs it; a failure is a log line.

#include <cstdint>
#include <span>

#include "daemon/state.h"

namespace korrimand::daemon {

/// The action a press stands for: the tile's own tap for a swappable slot whose tap was reported,
/// else the reported entry of the PC-side table; nothing for an id no profile registered.
[[nodiscard]] const ActionSpec* action_for_press(const DaemonState& state, int slot, std::uint8_t action_id);

/// One press report (its payload); reports shorter than 4 bytes are ignored.
void handle_press(DaemonState& state, std::span<const std::uint8_t> payload);

}  // namespace korrimand::daemon
