#pragma once
// The display's scale as Studio's window follows it: 1 at 96 DPI, 1.5 at 144 (150 %). Windows gives
// each monitor's DPI, Linux the desktop's (Xft.dpi on X11, through GLFW's content scale);
// KORRIMAND_SCALE set to a number overrides both, for a user whose desktop says nothing and for tests.

#include <optional>
#include <string_view>

namespace korrimand::platform {

inline constexpr int standard_dpi = 96;
inline constexpr float smallest_scale = 0.5F;
inline constexpr float largest_scale = 4;

/// The scale of a display of `dpi` dots per inch, within the bounds above; 1 when `dpi` says nothing.
[[nodiscard]] float scale_of_dpi(int dpi);

/// A scale as text ("1.5"), within the bounds above; nothing for anything else.
[[nodiscard]] std::optional<float> parse_scale(std::string_view text);

/// KORRIMAND_SCALE read as a scale, when it holds one.
[[nodiscard]] std::optional<float> scale_override();

/// The scale the display gives, unless KORRIMAND_SCALE overrides it; kept within the bounds.
[[nodiscard]] float chosen_scale(float from_display);

/// A length given at scale 1, in whole pixels at `scale`.
[[nodiscard]] int scaled_pixels(int length, float scale);

}  // namespace korrimand::platform
