#pragma once
// How large Studio draws: its font at the display's scale, and the stage's whole-number magnification of the panel's pixels, so every
// pixel of the deck's 5x7 font is a sharp square.

namespace korrimand::studio {

/// Studio's font size in pixels at the display's `scale` (1 at 96 DPI).
[[nodiscard]] float studio_font_size(float scale);

/// The largest whole factor at which the panel's tile area fits `room` pixels across, at most three
/// times the interface's scale (`ui_scale`, 1 at 96 DPI) and never below 1.
[[nodiscard]] int stage_magnification(float room, float ui_scale);

}  // namespace korrimand::studio
