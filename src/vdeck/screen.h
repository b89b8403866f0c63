#pragma once
// The deck's screen: a 320 x 240 RGB565 framebuffer and the drawing the deck does itself (tile
// faces copied from RAW files, the status strip from the STRIP frame, BLIT rows, the gutter marks).
//
// Strip layout (rows 192-239; the PC paints the application icon at 2,204 32x32 and the dial at
// 274,194 44x44, which the deck leaves alone):
//   y 192        a grey rule across the screen
//   y 196        "HH:MM" at x 42 in the text colour, the date at x 78 in grey
//   y 207, 218   readings 1-2 and 3-4 at x 42 and x 158: code letter (grey), value text at +8,
//                bar at +42, 66 x 5, blue below 80 % and amber from 80 %, over a grey track
//   y 229        the title at x 42 in green, at most 38 characters
//   pinned       a green frame around the application icon's place

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "link/frame_format.h"

namespace korrimand::vdeck {

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 240;
inline constexpr int tile_area_height = 192;

using Rgb565 = std::uint16_t;

/// Packs 8-bit channels into RGB565.
[[nodiscard]] constexpr Rgb565 rgb565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<Rgb565>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

/// A rectangle on the screen.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

/// The rectangle of a slot on a grid (the tile area is 320 x 192; the first 320 mod cols columns
/// are one pixel wider).
[[nodiscard]] Rect slot_rect(int cols, int rows, int slot);

/// The panel's pixels, row by row.
struct Framebuffer {
  std::array<Rgb565, screen_width * screen_height> pixels{};

  /// The pixel at an on-screen position.
  [[nodiscard]] Rgb565 at(int x, int y) const { return pixels[static_cast<std::size_t>(y * screen_width + x)]; }
  /// Sets one pixel; off-screen positions are ignored.
  void set(int x, int y, Rgb565 colour);
};

/// Fills a rectangle; off-screen parts are dropped.
void fill_rect(Framebuffer& screen, Rect area, Rgb565 colour);
/// A frame `thickness` pixels wide just inside `area`.
void outline_rect(Framebuffer& screen, Rect area, int thickness, Rgb565 colour);
/// Text in the 5x7 font, 6 x scale pixels per character.
void draw_text(Framebuffer& screen, int x, int y, std::string_view text, Rgb565 colour, int scale);
/// Draws big-endian RGB565 pixels in a row from (x, y); off-screen pixels are dropped.
void blit_row(Framebuffer& screen, int x, int y, std::span<const std::uint8_t> pixels);

/// The five colours of the PALETTE frame: accent, green, amber, blue, grey.
struct Palette {
  std::array<Rgb565, link::palette_colours> colours{};
  [[nodiscard]] Rgb565 accent() const { return colours[0]; }
  [[nodiscard]] Rgb565 green() const { return colours[1]; }
  [[nodiscard]] Rgb565 amber() const { return colours[2]; }
  [[nodiscard]] Rgb565 blue() const { return colours[3]; }
  [[nodiscard]] Rgb565 grey() const { return colours[4]; }
};

/// The palette before any PALETTE frame: #282C38, #00F4B0, #F8A400, #009FFF, #606060.
[[nodiscard]] Palette default_palette();

/// One reading of the strip.
struct StripReading {
  char code = ' ';
  std::uint8_t bar = link::strip_no_bar;
  std::array<char, 5> text{};
};

/// The content of the last STRIP frame.
struct StripContent {
  std::array<StripReading, link::strip_readings> readings{};
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  bool pinned = false;
  std::array<char, link::strip_max_date> date{};
  std::uint8_t date_length = 0;
  std::array<char, link::strip_max_title> title{};
  std::uint8_t title_length = 0;

  [[nodiscard]] std::string_view date_text() const { return {date.data(), date_length}; }
  [[nodiscard]] std::string_view title_text() const { return {title.data(), title_length}; }
};

/// Reads a STRIP payload; nothing when it is too short or its date length runs past its end.
/// A title past 38 characters is cut.
[[nodiscard]] std::optional<StripContent> parse_strip(std::span<const std::uint8_t> payload);

/// Draws the strip (or its empty form before any STRIP frame) in the palette's colours.
void draw_strip(Framebuffer& screen, const std::optional<StripContent>& strip, const Palette& palette);

}  // namespace korrimand::vdeck
