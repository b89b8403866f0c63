/*
 * Software drawing into a fixed-size RGB565 framebuffer: pixel writes that clip at the edges,
 * filled and outlined rectangles, 5x7 text at an integer scale, raw rows of two-byte pixels, the
 * tile grid geometry, and the status strip below the tiles. parse_strip decodes a strip payload
 * into StripContent. draw_strip repaints the whole strip area from it, or shows "--:--" when there
 * is no strip. Every drawing path ends in Framebuffer::set, so anything off screen is dropped
 * rather than written out of bounds.
 */
#include "vdeck/screen.h"

#include <algorithm>

#include <fmt/format.h>

#include "vdeck/font.h"

namespace korrimand::vdeck {
namespace {

constexpr Rgb565 text_colour = rgb565(0xEC, 0xF0, 0xF8);
// Parts of the strip that the background fill skips, so whatever was drawn there stays in place.
constexpr Rect icon_place{2, 204, 32, 32};
constexpr Rect dial_place{274, 194, 44, 44};

bool inside(Rect area, int x, int y) { return x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h; }

void draw_reading(Framebuffer& screen, int x, int y, const StripReading& reading, const Palette& palette) {
  // The one-letter code is drawn in grey, and the text starts 8 pixels to its right.
  draw_text(screen, x, y, std::string_view(&reading.code, 1), palette.grey(), 1);
  draw_text(screen, x + 8, y, std::string_view(reading.text.data(), reading.text.size()), text_colour, 1);
  if (reading.bar == link::strip_no_bar) return;
  constexpr int bar_width = 66;
  const Rect track{x + 42, y + 1, bar_width, 5};
  fill_rect(screen, track, palette.grey());
  // The bar is capped at 100 and scaled to the track: 50 fills 66 × 50 / 100 = 33 pixels. A bar of
  // 80 or more turns amber.
  const int percent = std::min<int>(reading.bar, 100);
  fill_rect(screen, {track.x, track.y, bar_width * percent / 100, track.h}, percent >= 80 ? palette.amber() : palette.blue());
}

}  // namespace

// Left-over width goes one pixel each to the leftmost columns. With a width of 320 and 3 columns,
// base is 106 and extra is 2, so the columns start at 0, 107 and 214 and are 107, 107 and 106
// wide. Rows all get the same height, and any remainder is left unused. cols and rows must be
// nonzero.
Rect slot_rect(int cols, int rows, int slot) {
  const int column = slot % cols;
  const int row = slot / cols;
  const int base = screen_width / cols;
  const int extra = screen_width % cols;
  const int height = tile_area_height / rows;
  return {column * base + std::min(column, extra), row * height, base + (column < extra ? 1 : 0), height};
}

void Framebuffer::set(int x, int y, Rgb565 colour) {
  // Writes outside the screen are ignored. Pixels are stored row by row.
  if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
  pixels[static_cast<std::size_t>(y * screen_width + x)] = colour;
}

void fill_rect(Framebuffer& screen, Rect area, Rgb565 colour) {
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) screen.set(x, y, colour);
  }
}

void outline_rect(Framebuffer& screen, Rect area, int thickness, Rgb565 colour) {
  // The four bands are drawn inward from the edges, so the outline stays inside area.
  fill_rect(screen, {area.x, area.y, area.w, thickness}, colour);
  fill_rect(screen, {area.x, area.y + area.h - thickness, area.w, thickness}, colour);
  fill_rect(screen, {area.x, area.y, thickness, area.h}, colour);
  fill_rect(screen, {area.x + area.w - thickness, area.y, thickness, area.h}, colour);
}

void draw_text(Framebuffer& screen, int x, int y, std::string_view text, Rgb565 colour, int scale) {
  for (const char c : text) {
    const auto& columns = glyph(c);
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 7; ++j) {
        // Each set bit j of column i becomes a scale × scale square. Advancing 6 × scale leaves
        // one blank column between glyphs.
        if ((columns[static_cast<std::size_t>(i)] >> j) & 1) fill_rect(screen, {x + i * scale, y + j * scale, scale, scale}, colour);
      }
    }
    x += 6 * scale;
  }
}

void blit_row(Framebuffer& screen, int x, int y, std::span<const std::uint8_t> pixels) {
  // Each pixel is two bytes, high byte first. A trailing odd byte is ignored, and pixels past the
  // right edge are dropped by set.
  for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) {
    screen.set(x + static_cast<int>(i / 2), y, static_cast<Rgb565>((pixels[i] << 8) | pixels[i + 1]));
  }
}

Palette default_palette() {
  return Palette{{rgb565(0x28, 0x2C, 0x38), rgb565(0x00, 0xF4, 0xB0), rgb565(0xF8, 0xA4, 0x00), rgb565(0x00, 0x9F, 0xFF),
                  rgb565(0x60, 0x60, 0x60)}};
}

std::optional<StripContent> parse_strip(std::span<const std::uint8_t> payload) {
  // Layout: the readings from offset 0, each strip_reading_size bytes (code, bar, then text). Then
  // hour, minute, the pinned flag and the date length at offsets 28 to 31, then the date, and
  // finally the title as whatever is left.
  if (payload.size() < link::strip_fixed_size) return std::nullopt;
  StripContent strip;
  for (std::size_t i = 0; i < link::strip_readings; ++i) {
    const auto reading = payload.subspan(i * link::strip_reading_size, link::strip_reading_size);
    strip.readings[i].code = static_cast<char>(reading[0]);
    strip.readings[i].bar = reading[1];
    std::copy(reading.begin() + 2, reading.end(), strip.readings[i].text.begin());
  }
  strip.hour = payload[28];
  strip.minute = payload[29];
  strip.pinned = payload[30] != 0;
  const std::size_t date_length = payload[31];
  // A date longer than strip_max_date, or one running past the payload, rejects the whole strip.
  if (date_length > link::strip_max_date || link::strip_fixed_size + date_length > payload.size()) return std::nullopt;
  std::copy_n(payload.begin() + link::strip_fixed_size, date_length, strip.date.begin());
  strip.date_length = static_cast<std::uint8_t>(date_length);
  const auto title = payload.subspan(link::strip_fixed_size + date_length);
  // The title is whatever follows the date, cut to strip_max_title. It may be empty.
  strip.title_length = static_cast<std::uint8_t>(std::min(title.size(), link::strip_max_title));
  std::copy_n(title.begin(), strip.title_length, strip.title.begin());
  return strip;
}

void draw_strip(Framebuffer& screen, const std::optional<StripContent>& strip, const Palette& palette) {
  // The background is repainted every time, so nothing from the previous strip is left showing.
  for (int y = tile_area_height; y < screen_height; ++y) {
    for (int x = 0; x < screen_width; ++x) {
      if (!inside(icon_place, x, y) && !inside(dial_place, x, y)) screen.set(x, y, palette.accent());
    }
  }
  fill_rect(screen, {0, tile_area_height, screen_width, 1}, palette.grey());
  if (!strip) {
    draw_text(screen, 42, 196, "--:--", text_colour, 1);
    return;
  }
  // Taking % 100 keeps each field to two digits, even for out-of-range values.
  draw_text(screen, 42, 196, fmt::format("{:02}:{:02}", strip->hour % 100, strip->minute % 100), text_colour, 1);
  draw_text(screen, 78, 196, strip->date_text(), palette.grey(), 1);
  for (std::size_t i = 0; i < link::strip_readings; ++i) {
    // Readings go two per line: even indexes at x 42 and odd ones at x 158, the first two at y 207
    // and the rest at y 218.
    draw_reading(screen, i % 2 == 0 ? 42 : 158, i < 2 ? 207 : 218, strip->readings[i], palette);
  }
  draw_text(screen, 42, 229, strip->title_text(), palette.green(), 1);
  // A pinned strip gets a one-pixel green frame just outside the icon area.
  if (strip->pinned) outline_rect(screen, {icon_place.x - 1, icon_place.y - 1, icon_place.w + 2, icon_place.h + 2}, 1, palette.green());
}

}  // namespace korrimand::vdeck
