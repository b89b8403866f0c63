#pragma once
// The card a notice puts over the strip for a few seconds: the backdrop under it washed towards the
// accent, a square with the source's initial, the source, and the text on up to two lines.

#include <string_view>

#include "render/canvas.h"

namespace korrimand {

/// The card's place on the panel.
inline constexpr int notice_card_x = 40;
inline constexpr int notice_card_y = 194;
inline constexpr int notice_card_width = 234;
inline constexpr int notice_card_height = 44;

/// Characters per line of the text; the text shows at most two lines.
inline constexpr int notice_line_length = 31;

/// The card over `under` (the backdrop's piece at the card's place, 234 x 44), for a notice whose
/// source and text are already folded for the deck and fitted.
[[nodiscard]] Canvas draw_notice_card(const Canvas& under, Rgb accent, std::string_view source, std::string_view text);

}  // namespace korrimand
