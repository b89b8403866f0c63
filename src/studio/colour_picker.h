#pragma once
// The inspector's colour picker over a colour text: a square for saturation and brightness, a hue
// strip, H/S/V numbers, the text itself (a text that is not a colour stays out of the document) and
// preset swatches.

#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "studio/inspector_state.h"

namespace korrimand::studio {

/// The tile colours offered as presets, in order.
inline constexpr std::string_view tile_colour_presets[] = {"#37477a", "#a81f4b", "#0d7a63", "#1560ad",
                                                          "#b04a1e", "#6a35ad", "#a8791a", "#414a5c"};
/// The backdrop colours offered as presets, in order.
inline constexpr std::string_view backdrop_colour_presets[] = {"#101828", "#0b1a14", "#1a1020", "#141414"};

/// Refuses a text that is not a colour: "{} not a colour" over the colour rule's own words.
[[nodiscard]] Status check_colour_text(const std::string& text);

/// Red, green and blue as "#rrggbb".
[[nodiscard]] std::string colour_text(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/// Draws the picker for the colour text `colour` (empty: none set, shown as `unset_shows`), noted
/// under `label`; true when `colour` changed.
bool colour_picker(InspectorState& state, const std::string& label, std::string& colour,
                   std::span<const std::string_view> presets, std::string_view unset_shows);

}  // namespace korrimand::studio
