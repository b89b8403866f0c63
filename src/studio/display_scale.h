#pragma once
// How large Studio draws: the stage's whole-number magnification of the panel's pixels, so every
// pixel of the deck's 5x7 font is a sharp square.

namespace korrimand::studio {

/// The largest whole factor at which the panel's tile area fits `room` pixels across, at most three
/// times the interface's scale (`ui_scale`, 1 at 96 DPI) and never below 1.
[[nodiscard]] int stage_magnification(float room, float ui_scale);

}  // namespace korrimand::studio
