#pragma once
// The deck's 5x7 panel font: the classic LCD character shapes for 0x20-0x7E, five column bytes per
// glyph, bit 0 the top row. Anything else draws as "?".

#include <array>
#include <cstdint>

namespace korrimand::vdeck {

/// The five column bytes of a character's glyph.
[[nodiscard]] const std::array<std::uint8_t, 5>& glyph(char c);

}  // namespace korrimand::vdeck
