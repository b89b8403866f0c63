#pragma once
// A caption drawn with the system's own fonts, for turning a label the panel's ASCII font cannot
// show into a picture. Windows: GDI on a 32-bit memory bitmap with the default face, anti-aliased.
// Linux: each character in the first of fontconfig's sans faces that has it, drawn by FreeType.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// White text on black, three bytes (red, green, blue) per pixel, rows from the top.
struct CaptionPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

/// Draws `text` (UTF-8) word-wrapped and centred, horizontally and vertically, in a `width` x
/// `height` picture less `margin` pixels on every side: at normal weight, at the first of
/// `font_heights` (pixels, largest first) whose wrapped lines fit, else at the last one. Fails with
/// "no memory device context for the caption", "no bitmap for the caption" or "no font for the
/// caption" (with the reason underneath where the system gives one).
[[nodiscard]] Result<CaptionPixels> draw_caption(std::string_view text, int width, int height,
                                                 std::span<const int> font_heights, int margin);

}  // namespace korrimand::platform
