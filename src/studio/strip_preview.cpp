/*
 * Renders the deck's status strip into RGBA bytes for Studio. The strip rows of a fresh
 * framebuffer first get the backdrop's pixels, when there is one. The deck's own strip drawing
 * then goes over them, using fixed sample readings, clock, date and window title. The rows are
 * read back from RGB565 and unpacked to opaque RGBA.
 */
#include "studio/strip_preview.h"

#include <algorithm>
#include <memory>

#include "render/raw.h"
#include "render/strip.h"
#include "vdeck/screen.h"

namespace korrimand::studio {
namespace {

// Readings that look like a machine at work; the pixels are the deck's, the numbers are not.
ReadingValues sample_values() {
  ReadingValues values;
  values.cpu = 23;
  values.ram = 61;
  values.down = 840;
  values.up = 96;
  values.disk_free = 212;
  values.disk_total = 476;
  values.disk_busy = 4;
  values.gpu = 12.0;
  values.temperature = 48.0;
  values.battery = 87;
  return values;
}

template <std::size_t N>
std::uint8_t copy_text(std::array<char, N>& into, std::string_view text) {
  // Copies at most N characters with no terminator and returns the count for the length field; a
  // 40-character title into a 32-byte array keeps 32 and returns 32.
  const auto length = std::min(text.size(), N);
  std::copy_n(text.begin(), length, into.begin());
  return static_cast<std::uint8_t>(length);
}

vdeck::StripContent sample_strip(const Settings& settings) {
  vdeck::StripContent strip;
  const auto values = sample_values();
  for (std::size_t index = 0; index < strip.readings.size(); ++index) {
    // Each reading slot is encoded from the matching bar setting: byte 0 becomes the reading's
    // code, byte 1 its bar, and the bytes from 2 on its text.
    const auto bytes = encode_reading(settings.bar[index], values);
    auto& reading = strip.readings[index];
    reading.code = static_cast<char>(bytes[0]);
    reading.bar = bytes[1];
    std::copy(bytes.begin() + 2, bytes.end(), reading.text.begin());
  }
  strip.hour = 9;
  strip.minute = 41;
  strip.date_length = copy_text(strip.date, strip_date_text(1, 14, 12));
  strip.title_length = copy_text(strip.title, "main.rs - Korrimand");
  return strip;
}

void paint_backdrop_rows(vdeck::Framebuffer& screen, const Backdrop& backdrop) {
  const auto& canvas = backdrop.canvas;
  // Covers only the rows below the tile area, and only as far as both the screen and the canvas
  // reach; pixels outside a smaller canvas stay as the new framebuffer had them.
  for (int y = vdeck::tile_area_height; y < vdeck::screen_height && y < canvas.height; ++y) {
    for (int x = 0; x < vdeck::screen_width && x < canvas.width; ++x) {
      const auto colour = pixel_at(canvas, x, y);
      screen.set(x, y, vdeck::rgb565(colour.red, colour.green, colour.blue));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> strip_preview_rgba(const Settings& settings, const Backdrop* backdrop) {
  auto screen = std::make_unique<vdeck::Framebuffer>();
  if (backdrop) paint_backdrop_rows(*screen, *backdrop);
  vdeck::draw_strip(*screen, sample_strip(settings), vdeck::default_palette());
  std::vector<std::uint8_t> rgba;
  // 320 x 48 x 4 = 61440 bytes, four per pixel.
  rgba.reserve(static_cast<std::size_t>(strip_width * strip_height * 4));
  for (int y = vdeck::tile_area_height; y < vdeck::screen_height; ++y) {
    for (int x = 0; x < vdeck::screen_width; ++x) {
      const auto colour = unpack_rgb565(screen->at(x, y));
      // Alpha is always 255, since the framebuffer's RGB565 carries none.
      rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue, 255});
    }
  }
  return rgba;
}

}  // namespace korrimand::studio
