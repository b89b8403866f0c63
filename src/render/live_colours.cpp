/*
 * Builds the five-colour strip palette around an accent and packs it to RGB565 after the midtone
 * lift, picks the strip's accent from the profile and application colours, and maps a tile's
 * accent light to its frame value. A blinking light gives 0 in its off phase.
 */
#include "render/live_colours.h"

#include <algorithm>

#include "render/raw.h"

namespace korrimand {

std::array<Rgb, palette_size> palette_with_accent(Rgb accent) {
  return {accent, live_colour::green, live_colour::amber, Rgb{0x00, 0x9F, 0xFF}, Rgb{0x60, 0x60, 0x60}};
}

// Each colour is lifted before packing, so these values carry the same lift that to_raw applies to
// pictures; accent_light_value packs its colours unlifted.
std::array<std::uint16_t, palette_size> palette_values(Rgb accent, int lift) {
  std::array<std::uint16_t, palette_size> values{};
  const auto colours = palette_with_accent(accent);
  std::ranges::transform(colours, values.begin(), [lift](Rgb colour) { return pack_rgb565(lift_midtones(colour, lift)); });
  return values;
}

Rgb accent_colour(std::optional<Rgb> screen_colour, std::optional<Rgb> application_colour) {
  return screen_colour.value_or(application_colour.value_or(live_colour::slate));
}

std::uint16_t accent_light_value(AccentLight light, bool blink_phase) {
  switch (light) {
    case AccentLight::none: return 0;
    case AccentLight::green: return pack_rgb565(live_colour::green);
    case AccentLight::amber: return pack_rgb565(live_colour::amber);
    case AccentLight::blinking_green: return blink_phase ? pack_rgb565(live_colour::green) : 0;
    case AccentLight::blinking_amber: return blink_phase ? pack_rgb565(live_colour::amber) : 0;
  }
  // Reached only for a value outside the enumerators, such as one cast from an integer; it reads
  // as no light.
  return 0;
}

Rgb blend_towards(Rgb a, Rgb b, int percent) {
  const int p = std::clamp(percent, 0, 100);
  // Each term truncates separately: a channel of 100 moved 30 percent towards 200 gives 100 * 70 /
  // 100 + 200 * 30 / 100 = 70 + 60 = 130.
  const auto mix = [p](int x, int y) { return static_cast<std::uint8_t>(x * (100 - p) / 100 + y * p / 100); };
  return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

}  // namespace korrimand
