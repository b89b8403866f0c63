#pragma once
// Which frames need drawing. ImGui builds a frame at every wake-up, but a frame whose draw lists
// match the last one drawn changes no pixel: the window then skips drawing and swapping, most of an
// idle wake-up's cost under a software renderer.

#include <cstdint>

struct ImDrawData;

namespace korrimand::platform {

/// What the window last put on screen.
struct DrawnFrame {
  std::uint64_t fingerprint = 0;
  /// Cleared when the screen may no longer show it: nothing drawn yet, the window system lost the
  /// picture (uncovered, resized), or a texture was made or released (a new one may reuse a name).
  bool on_screen = false;
};

/// True when `data` must be drawn: it differs from `last` or `last` is not on screen. Records `data`
/// as drawn.
[[nodiscard]] bool needs_drawing(DrawnFrame& last, const ImDrawData& data);

}  // namespace korrimand::platform
