#pragma once
// The deck's 5x7 panel font and text drawing. Text is UTF-8; every character outside printable ASCII
// (0x20-0x7E), and every byte that is not valid UTF-8, draws as one "?".

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"

namespace korrimand {

/// A character cell is 6 columns (5 glyph columns and one blank) by 7 rows, times the scale.
inline constexpr int glyph_columns = 5;
inline constexpr int glyph_rows = 7;
inline constexpr int cell_width = 6;

/// Five column bytes, bit 0 the top row.
using Glyph = std::array<std::uint8_t, glyph_columns>;

/// The glyph of one Unicode scalar: its own for 0x20-0x7E, the glyph of "?" for anything else.
[[nodiscard]] Glyph glyph_for(char32_t character);

/// True when the font has a glyph of its own for every character of the text: none draws as "?".
[[nodiscard]] bool font_has_every_character(std::string_view text);

/// The characters of a UTF-8 text, one entry per Unicode scalar (an invalid byte counts as one).
[[nodiscard]] std::vector<std::string_view> text_characters(std::string_view text);

/// The number of characters the text draws as.
[[nodiscard]] int text_length(std::string_view text);

/// Draws the text with its top-left corner at (x, y), each glyph dot an s x s block.
void draw_text(Canvas& canvas, int x, int y, std::string_view text, int scale, Rgb colour);

/// The x that centres the text on a canvas `width` wide; negative when it does not fit.
[[nodiscard]] int centred_text_x(int width, std::string_view text, int scale);

/// The label if it has at most `limit` characters, else its first limit - 2 characters and "..".
[[nodiscard]] std::string fit_label(std::string_view label, int limit);

}  // namespace korrimand
