#include "render/raw.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "picture/image.h"

namespace korrimand {

namespace {

// Division by the brightest channel m (1-255) as a multiplication: for numerators below 2^16,
// n * (floor(2^32 / m) + 1) / 2^32 rounds down to exactly n / m (the error stays below 1/m while
// n * m < 2^32).
constexpr std::array<std::uint64_t, 256> reciprocals = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::uint64_t m = 1; m < table.size(); ++m) table[m] = (std::uint64_t{1} << 32) / m + 1;
  return table;
}();

}  // namespace

Rgb lift_midtones(Rgb colour, int lift) {
  lift = std::clamp(lift, 0, 100);
  const int m = std::max({colour.red, colour.green, colour.blue});
  if (lift == 0 || m == 0) return colour;
  // m' stays within 255 for any lift up to 100, so white stays white.
  const int lifted = m + lift * m * (255 - m) / 25500;
  // c * m' + m / 2 is at most 255 * 255 + 127, below 2^16.
  const auto scale = [&](int c) {
    const auto numerator = static_cast<std::uint64_t>(c * lifted + m / 2);
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (numerator * reciprocals[static_cast<std::size_t>(m)]) >> 32));
  };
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
  const std::size_t pixels = canvas.pixels.size() / 3;
  RawBytes raw(pixels * 2);
  // Faces are runs of a few colours (fill, bevel, text, marks), and the lift costs four divisions a
  // pixel: remember the packed value of recent colours in a small table indexed by a hash.
  struct Remembered {
    std::uint32_t rgb = 0xFFFFFFFF;  // no colour has this key
    std::uint16_t packed = 0;
  };
  std::array<Remembered, 64> recent{};
  const std::uint8_t* in = canvas.pixels.data();
  std::uint8_t* out = raw.data();
  std::uint32_t last_rgb = 0xFFFFFFFF;
  std::uint16_t packed = 0;
  for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 2) {
    const std::uint32_t rgb = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    if (rgb != last_rgb) {
      last_rgb = rgb;
      Remembered& slot = recent[(rgb * 2654435761U) >> 26];
      if (slot.rgb != rgb) {
        slot.rgb = rgb;
        slot.packed = pack_rgb565(lift_midtones(Rgb{in[0], in[1], in[2]}, lift));
      }
      packed = slot.packed;
    }
    out[0] = static_cast<std::uint8_t>(packed >> 8);
    out[1] = static_cast<std::uint8_t>(packed & 0xFF);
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


}  // namespace korrimand
