#pragma once
// The look of the profile shown: its backdrop (the screen that faces and the strip's pictures are
// drawn over), the strip accent that follows it, and the palette the deck draws its strip in.

#include <cstddef>

#include "daemon/state.h"

namespace korrimand::daemon {

/// Builds the profile's backdrop into the state; a backdrop that cannot be built is logged and the
/// profile goes on without one.
void show_backdrop(DaemonState& state, std::size_t profile);

/// The accent that applies now: the backdrop's own screen colour, else the colour of the program in
/// front, else slate.
[[nodiscard]] Rgb applicable_accent(const DaemonState& state);

/// Makes `accent` the one in use: the dial's face is built again over it, and the palette is sent
/// when it differs from the last one the deck took.
void set_strip_accent(DaemonState& state, Rgb accent);

/// Once a tick: when the accent that applies is not the one in use, sets it and has the strip's
/// pictures drawn again.
void strip_accent_step(DaemonState& state);

/// Sends the palette of the accent in use (slate before any), remembering it when the deck took it.
[[nodiscard]] Status send_accent_palette(DaemonState& state);

/// Sends the built-in palette (slate as the accent), remembering it when the deck took it.
void send_built_in_palette(DaemonState& state);

}  // namespace korrimand::daemon
