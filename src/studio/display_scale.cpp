#include "studio/display_scale.h"

#include <algorithm>
#include <cmath>

#include "profile/grid.h"

namespace korrimand::studio {
namespace {

// Past this, at the interface's own scale, the faces grow coarser than the deck itself looks.
constexpr float largest_magnification = 3;
constexpr float font_size_at_96_dpi = 13;

}  // namespace

float studio_font_size(float scale) { return font_size_at_96_dpi * scale; }

int stage_magnification(float room, float ui_scale) {
  const int fits = static_cast<int>(std::floor(room / static_cast<float>(tile_area_width)));
  const int largest = std::max(1, static_cast<int>(std::floor(largest_magnification * ui_scale)));
  return std::clamp(fits, 1, largest);
}

}  // namespace korrimand::studio
