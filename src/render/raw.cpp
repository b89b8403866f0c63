#include "render/raw.h"

#include <algorithm>
#include <cstddef>

#include "render/image.h"

namespace korrimand {

Rgb lift_midtones(Rgb colour, int lift) {
  lift = std::clamp(lift, 0, 100);
  const int m = std::max({colour.red, colour.green, colour.blue});
  if (lift == 0 || m == 0) return colour;
  // m' stays within 255 for any lift up to 100, so white stays white.
  const int lifted = m + lift * m * (255 - m) / 25500;
  const auto scale = [&](int c) { return static_cast<std::uint8_t>(std::min(255, (c * lifted + m / 2) / m)); };
  return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

std::uint16_t pack_rgb565(Rgb colour) {
  return static_cast<std::uint16_t>(((colour.red >> 3) << 11) | ((colour.green >> 2) << 5) | (colour.blue >> 3));
}

Rgb unpack_rgb565(std::uint16_t value) {
  const int r = (value >> 11) & 0x1F;
  const int g = (value >> 5) & 0x3F;
  const int b = value & 0x1F;
  return {static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
          static_cast<std::uint8_t>((b << 3) | (b >> 2))};
}

RawBytes to_raw(const Canvas& canvas, int lift) {
  RawBytes raw;
  raw.reserve(canvas.pixels.size() / 3 * 2);
  // Faces are mostly runs of one colour, and the lift costs four divisions a pixel: convert each
  // run once.
  Rgb last{};
  std::uint16_t packed = pack_rgb565(lift_midtones(last, lift));
  for (std::size_t at = 0; at + 2 < canvas.pixels.size(); at += 3) {
    const Rgb pixel{canvas.pixels[at], canvas.pixels[at + 1], canvas.pixels[at + 2]};
    if (pixel != last) {
      last = pixel;
      packed = pack_rgb565(lift_midtones(pixel, lift));
    }
    raw.push_back(static_cast<std::uint8_t>(packed >> 8));
    raw.push_back(static_cast<std::uint8_t>(packed & 0xFF));
  }
  return raw;
}

Result<Canvas> raw_to_canvas(std::span<const std::uint8_t> raw, int width, int height) {
  if (width < 0 || height < 0 || raw.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2) {
    return fail("a RAW picture of {} bytes is not {}x{}", raw.size(), width, height);
  }
  Canvas canvas = make_canvas(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 2;
      set_pixel(canvas, x, y, unpack_rgb565(static_cast<std::uint16_t>((raw[at] << 8) | raw[at + 1])));
    }
  }
  return canvas;
}

Result<std::string> raw_to_png(std::span<const std::uint8_t> raw, int width, int height) {
  auto canvas = raw_to_canvas(raw, width, height);
  if (!canvas) return fail(canvas.error());
  return encode_png(*canvas);
}

std::string icon_card_path(int id) { return fmt::format("/DECK/ICONS/{:04}.RAW", id); }

}  // namespace korrimand
