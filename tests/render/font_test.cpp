/*
 * Checks the bitmap font: which glyph each code point gets, how text is drawn column by column at
 * a scale, and how UTF-8 text is counted, centred and shortened. The helper dots turns a canvas
 * into text art, so that drawings can be compared as strings.
 */
#include "render/font.h"

#include <string>

#include <gtest/gtest.h>

namespace korrimand {
namespace {

constexpr Rgb ink{255, 255, 255};

// The lit dots of a drawing, row by row, as '#' and '.'.
std::string dots(const Canvas& canvas) {
  std::string art;
  for (int y = 0; y < canvas.height; ++y) {
    // A dot counts as lit only when it equals ink exactly; any other colour prints as '.'.
    for (int x = 0; x < canvas.width; ++x) art += pixel_at(canvas, x, y) == ink ? '#' : '.';
    art += '\n';
  }
  return art;
}

TEST(Font, GlyphsOfTheClassicSet) {
  EXPECT_EQ(glyph_for(U'A'), (Glyph{0x7E, 0x11, 0x11, 0x11, 0x7E}));
  EXPECT_EQ(glyph_for(U'0'), (Glyph{0x3E, 0x51, 0x49, 0x45, 0x3E}));
  EXPECT_EQ(glyph_for(U'?'), (Glyph{0x02, 0x01, 0x51, 0x09, 0x06}));
  EXPECT_EQ(glyph_for(U' '), (Glyph{}));
  EXPECT_EQ(glyph_for(U'~'), (Glyph{0x10, 0x08, 0x08, 0x10, 0x08}));
  // Control characters, DEL and every code point above printable ASCII fall back to the '?' glyph.
  for (const char32_t outside : {U'\0', U'\n', U'\x1F', U'\x7F', U'\xE9', U'\x20AC', U'\x1F600'}) {
    EXPECT_EQ(glyph_for(outside), glyph_for(U'?'));
  }
  // Every printable character from '!' to '~' must have its own drawing, so none is left as the
  // fallback.
  for (char32_t c = 0x21; c <= 0x7E; ++c) {
    if (c != U'?') {
      EXPECT_NE(glyph_for(c), glyph_for(U'?')) << static_cast<char>(c);
    }
  }
}

TEST(Font, DrawsColumnsWithBitZeroOnTopAndAdvancesSixColumns) {
  Canvas canvas = make_canvas(12, 7);
  // "A" takes columns 0 to 4 and column 5 stays blank, so "1" starts at x = 6.
  draw_text(canvas, 0, 0, "A1", 1, ink);
  EXPECT_EQ(dots(canvas),
            ".###....#...\n"
            "#...#..##...\n"
            "#...#...#...\n"
            "#...#...#...\n"
            "#####...#...\n"
            "#...#...#...\n"
            "#...#..###..\n");
}

TEST(Font, ScaleDrawsBlocksAndOffCanvasDotsAreDropped) {
  // At scale 2, glyph column c starts at x = -4 + 2c and row r at y = -10 + 2r, so columns 0 and 1
  // fall off the left and only rows 5 and 6 reach canvas rows 0 to 3.
  Canvas canvas = make_canvas(6, 4);
  draw_text(canvas, -4, -10, "I", 2, ink);  // "I" is 00 41 7F 41 00: its two bottom rows land on top
  EXPECT_EQ(dots(canvas),
            "##....\n"
            "##....\n"
            "####..\n"
            "####..\n");
}

TEST(Font, EveryCharacterOutsidePrintableAsciiDrawsOneQuestionMark) {
  // Each input, whether a multi-byte sequence or a stray byte, must draw the same 6 x 7 picture as
  // one '?'.
  const std::string cases[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x01", "\xFF", "\xC0"};
  Canvas expected = make_canvas(6, 7);
  draw_text(expected, 0, 0, "?", 1, ink);
  for (const auto& text : cases) {
    Canvas canvas = make_canvas(6, 7);
    draw_text(canvas, 0, 0, text, 1, ink);
    EXPECT_EQ(canvas, expected) << text;
  }
}

TEST(Font, CountsCharactersNotBytes) {
  struct Case {
    std::string text;
    int length;
  };
  const Case cases[] = {
      {"", 0},
      {"Play", 4},
      {"caf\xC3\xA9", 4},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", 2},
      {"\xC0\x80", 2},         // overlong: two bad bytes
      {"\xED\xA0\x80", 3},     // a surrogate: three bad bytes
      {"\xE2\x82", 2},         // cut short
      {"a\xFF" "b", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(text_length(c.text), c.length) << c.text;
}

TEST(Font, CentredTextX) {
  // Four characters at six columns each and scale 2 span 48, so (80 - 48) / 2 = 16; at scale 1 the
  // span is 24, giving 28.
  EXPECT_EQ(centred_text_x(80, "Play", 2), 16);
  EXPECT_EQ(centred_text_x(80, "Play", 1), 28);
  // 18 columns in 81 leave 63, and halving truncates to 31.
  EXPECT_EQ(centred_text_x(81, "Pla", 1), 31);
  EXPECT_EQ(centred_text_x(80, "123456789012345", 1), -5);  // (80 - 90) / 2 truncates toward zero
  EXPECT_EQ(centred_text_x(80, "1234567890123456", 1), -8);
}

TEST(Font, FitLabel) {
  struct Case {
    std::string label;
    int limit;
    std::string fitted;
  };
  // A label within the limit comes back unchanged; a longer one keeps limit - 2 characters and
  // ends in "..", e.g. 13 characters at limit 11 keep 9.
  const Case cases[] = {
      {"1234567", 11, "1234567"},
      {"12345678901", 11, "12345678901"},
      {"1234567890123", 11, "123456789.."},
      {"Spotify", 6, "Spot.."},
      {"caf\xC3\xA9 au lait", 6, "caf\xC3\xA9.."},
      {"", 6, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_label(c.label, c.limit), c.fitted) << c.label;
}

}  // namespace
}  // namespace korrimand
