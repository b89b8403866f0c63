/*
 * Works out the scale Studio's window draws at. It comes from a DPI or a display's own scale
 * factor, and a valid KORRIMAND_SCALE value takes precedence over either. Display values are
 * clamped to the bounds, while text outside them is refused.
 */
#include "platform/gui_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/system.h"

namespace korrimand::platform {
namespace {

float within_bounds(float scale) { return std::clamp(scale, smallest_scale, largest_scale); }

}  // namespace

float scale_of_dpi(int dpi) {
  // A zero or negative DPI gives the neutral scale of 1 rather than a clamped 0.5.
  if (dpi <= 0) return 1;
  // 144 DPI gives 144 / 96 = 1.5; 480 DPI gives 5, which is clamped to 4.
  return within_bounds(static_cast<float>(dpi) / static_cast<float>(standard_dpi));
}

std::optional<float> parse_scale(std::string_view text) {
  float scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  // The whole text must be one finite number: "1.5x", " 1.5" and "inf" are refused.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(scale)) return std::nullopt;
  // Out-of-range text is refused rather than clamped, so "8" gives nothing and the display's scale
  // is used instead.
  if (scale < smallest_scale || scale > largest_scale) return std::nullopt;
  return scale;
}

std::optional<float> scale_override() {
  const auto text = environment_variable("KORRIMAND_SCALE");
  if (!text) return std::nullopt;
  return parse_scale(*text);
}

float chosen_scale(float from_display) {
  if (const auto forced = scale_override()) return *forced;
  // NaN, infinity and non-positive display scales fall back to 1.
  if (!std::isfinite(from_display) || from_display <= 0) return 1;
  return within_bounds(from_display);
}

int scaled_pixels(int length, float scale) {
  // Rounds to the nearest pixel, with halves rounded away from zero: 25 at 1.5 is 37.5, giving 38.
  return static_cast<int>(std::lround(static_cast<float>(length) * scale));
}

}  // namespace korrimand::platform
