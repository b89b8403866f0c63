/*
 * Builds a notice card from a copy of the backdrop piece, washing every pixel 72 percent towards
 * the accent. It then draws a filled square holding the source's initial at scale 3, the source
 * beside the square, and up to two lines of text below the source. Positions are fixed for the 234
 * x 44 card.
 */
#include "render/notice_card.h"

#include "render/font.h"

namespace korrimand {
namespace {

constexpr Rgb initial_square{0x00, 0xF4, 0xB0};
constexpr Rgb initial_ink{0x28, 0x2C, 0x38};
constexpr Rgb source_ink{0x00, 0xF4, 0xB0};
constexpr Rgb text_ink{0xFF, 0xFF, 0xFF};
constexpr int wash_percent = 72;

std::string initial_of(std::string_view source) {
  const auto characters = text_characters(source);
  if (characters.empty()) return {};
  std::string initial(characters.front());
  // Only ASCII a to z is raised to a capital; a multi-byte first character is kept as it is, and
  // an empty source gives an empty initial.
  if (initial.size() == 1 && initial[0] >= 'a' && initial[0] <= 'z') initial[0] = static_cast<char>(initial[0] - 'a' + 'A');
  return initial;
}

// Cut into pieces of a line's length, not at words: the deck's font is too wide for wrapping to
// keep much of a notice on two short lines.
std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  int length = 0;
  for (const auto character : text_characters(text)) {
    // At 31 characters the full line is pushed. Once one line is pushed, a second full line stays
    // in line and reading stops, so anything past 62 characters is dropped without a mark.
    if (length == notice_line_length) {
      if (lines.size() == 1) break;
      lines.push_back(std::move(line));
      line.clear();
      length = 0;
    }
    line += character;
    ++length;
  }
  // Adds the last, possibly short, line; an empty text gives no lines.
  if (!line.empty() && lines.size() < 2) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

Canvas draw_notice_card(const Canvas& under, Rgb accent, std::string_view source, std::string_view text) {
  Canvas card = under;
  for (int y = 0; y < card.height; ++y) {
    for (int x = 0; x < card.width; ++x) set_pixel(card, x, y, tint_blend(pixel_at(card, x, y), accent, wash_percent));
  }
  fill_rect(card, 4, 7, 30, 30, initial_square);
  const auto initial = initial_of(source);
  // The square spans x 4 to 33 with its centre at 19, and the initial starts half its width to the
  // left of it: one scale-3 character starts at x 10.
  draw_text(card, 19 - 9 * text_length(initial), 11, initial, 3, initial_ink);
  draw_text(card, 40, 6, source, 1, source_ink);
  const auto lines = text_lines(text);
  // Text lines sit right of the square at y 19 and 31, 12 apart.
  for (std::size_t i = 0; i < lines.size(); ++i) draw_text(card, 40, 19 + 12 * static_cast<int>(i), lines[i], 1, text_ink);
  return card;
}

}  // namespace korrimand
