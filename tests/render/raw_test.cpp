/*
 * Checks the panel's RAW format: pixels packed as RGB565, two bytes each in row order, after an
 * optional midtone lift. It also checks unpacking back to a canvas and to PNG. A one-pixel canvas
 * lets single colours be checked alone, and a brute-force formula and a large pseudo-random canvas
 * compare the fast conversion against it.
 */
#include "render/raw.h"

#include <gtest/gtest.h>

#include "picture/image.h"

namespace korrimand {
namespace {

// A 1 x 1 canvas, so the result is exactly that colour's two bytes.
RawBytes raw_of(Rgb colour, int lift) { return to_raw(make_canvas(1, 1, colour), lift); }

// Red keeps 5 bits, green 6 and blue 5. For 0x37, 0x47, 0x7A that is 6, 17 and 15, and 6 << 11 |
// 17 << 5 | 15 = 0x322F.
TEST(Raw, PacksRgb565HighByteFirst) {
  struct Case {
    Rgb colour;
    RawBytes raw;
  };
  const Case cases[] = {
      {{255, 0, 0}, {0xF8, 0x00}},
      {{0, 255, 0}, {0x07, 0xE0}},
      {{0, 0, 255}, {0x00, 0x1F}},
      {{255, 255, 255}, {0xFF, 0xFF}},
      {{0, 0, 0}, {0x00, 0x00}},
      {{0x37, 0x47, 0x7a}, {0x32, 0x2F}},
      {{7, 3, 7}, {0x00, 0x00}},  // bits below the panel's depth drop
  };
  for (const auto& c : cases) EXPECT_EQ(raw_of(c.colour, 0), c.raw);
}

TEST(Raw, LiftRaisesMidtonesAndKeepsBlackWhiteAndHue) {
  // Grey 128 at lift 100 gives 128 + 100 * 128 * 127 / 25500 = 128 + 63, which is 191.
  EXPECT_EQ(lift_midtones({128, 128, 128}, 100), (Rgb{191, 191, 191}));
  EXPECT_EQ(lift_midtones({0, 0, 0}, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(lift_midtones({255, 255, 255}, 100), (Rgb{255, 255, 255}));
  // m = 200, m' = 200 + 50 * 200 * 55 / 25500 = 221; (100 * 221 + 100) / 200 = 111.
  EXPECT_EQ(lift_midtones({200, 100, 0}, 50), (Rgb{221, 111, 0}));
  EXPECT_EQ(lift_midtones({200, 100, 0}, 0), (Rgb{200, 100, 0}));
  EXPECT_EQ(raw_of({0, 0, 0}, 100), (RawBytes{0x00, 0x00}));
  EXPECT_EQ(raw_of({255, 255, 255}, 100), (RawBytes{0xFF, 0xFF}));
  // The lift is applied before packing, so lifted grey packs like unlifted 191.
  EXPECT_EQ(raw_of({128, 128, 128}, 100), raw_of({191, 191, 191}, 0));
  // For every brightness, red is never lowered and stays at least blue. Scaling every channel by
  // one factor keeps their order.
  for (int m = 1; m < 256; ++m) {
    const Rgb lifted = lift_midtones({static_cast<std::uint8_t>(m), 0, static_cast<std::uint8_t>(m / 2)}, 100);
    EXPECT_GE(lifted.red, m);
    EXPECT_GE(lifted.red, lifted.blue);
  }
}

// The lift as written out: m' = m + L * m * (255 - m) / 25500, each channel min(255, (c * m' + m / 2) / m).
Rgb lifted_by_formula(Rgb colour, int lift) {
  // m is the brightest channel; every channel is scaled by how much m is lifted.
  const int m = std::max({colour.red, colour.green, colour.blue});
  // Zero lift or black returns the colour unchanged, which also avoids dividing by m = 0.
  if (lift == 0 || m == 0) return colour;
  const int lifted = m + lift * m * (255 - m) / 25500;
  // Adding m / 2 rounds to nearest, and the min clamps a channel that would overflow 255.
  const auto scale = [&](int c) { return static_cast<std::uint8_t>(std::min(255, (c * lifted + m / 2) / m)); };
  return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

TEST(Raw, LiftMatchesTheFormulaForEveryChannelAndBrightness) {
  // A channel's result depends only on itself, the brightest channel and the lift: {m, c, 0} covers
  // every pair.
  int wrong = 0;
  for (int lift = 0; lift <= 100; ++lift) {
    for (int m = 0; m < 256; ++m) {
      for (int c = 0; c <= m; ++c) {
        const Rgb colour{static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(c), 0};
        // Only the first five mismatches are reported, to keep the failure output short; wrong
        // still counts them all.
        if (lift_midtones(colour, lift) != lifted_by_formula(colour, lift) && ++wrong <= 5) {
          ADD_FAILURE() << "lift " << lift << " of " << m << "," << c << ",0";
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Raw, EveryPixelConvertsAsItWouldAlone) {
  // Many colours in an order that revisits them, so remembered conversions are reused and evicted.
  Canvas canvas = make_canvas(256, 96);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      // Large primes modulo 3001 scatter the values. The uint8_t casts wrap them, so colours
      // repeat out of order.
      const int n = (x * 7919 + y * 104729) % 3001;
      set_pixel(canvas, x, y, {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 31 / 7), static_cast<std::uint8_t>(y * 2)});
    }
  }
  for (const int lift : {0, 40, 100}) {
    const auto raw = to_raw(canvas, lift);
    // Two bytes per pixel: 256 * 96 * 2.
    ASSERT_EQ(raw.size(), 256U * 96 * 2);
    int wrong = 0;
    for (int y = 0; y < canvas.height; ++y) {
      for (int x = 0; x < canvas.width; ++x) {
        // Byte offset of pixel (x, y) in row-major order.
        const auto at = static_cast<std::size_t>(y * canvas.width + x) * 2;
        wrong += RawBytes(raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + 2)) !=
                 raw_of(pixel_at(canvas, x, y), lift);
      }
    }
    EXPECT_EQ(wrong, 0) << "lift " << lift;
  }
}

TEST(Raw, FaceSizeAndRowOrder) {
  Canvas canvas = make_canvas(80, 64, {0, 0, 0});
  set_pixel(canvas, 1, 0, {255, 0, 0});
  set_pixel(canvas, 0, 1, {0, 0, 255});
  const auto raw = to_raw(canvas, 0);
  // 80 * 64 pixels * 2 bytes = 10240.
  ASSERT_EQ(raw.size(), 10240U);
  // Pixel (1, 0) starts at byte 2: the high byte of red.
  EXPECT_EQ(raw[2], 0xF8);
  // Pixel (0, 1) starts one row of 80 pixels later, at 160. Its low byte holds blue, 0x1F.
  EXPECT_EQ(raw[160 + 1], 0x1F);
}

TEST(Raw, BackToCanvasAndPng) {
  Canvas canvas = make_canvas(3, 2, {0x37, 0x47, 0x7a});
  set_pixel(canvas, 2, 1, {255, 255, 255});
  const auto raw = to_raw(canvas, 0);
  const auto back = raw_to_canvas(raw, 3, 2);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(pixel_at(*back, 2, 1), (Rgb{255, 255, 255}));
  // Unpacking repeats each field's top bits in its low bits. Red 6 becomes 6 << 3 | 6 >> 2 = 0x31,
  // green 17 becomes 0x45 and blue 15 becomes 0x7B.
  EXPECT_EQ(pixel_at(*back, 0, 0), (Rgb{0x31, 0x45, 0x7b}));
  // Packing the unpacked canvas again gives the same bytes.
  EXPECT_EQ(to_raw(*back, 0), raw);
  const auto png = raw_to_png(raw, 3, 2);
  ASSERT_TRUE(png.has_value());
  const auto decoded = decode_image(*png);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(image_to_canvas(*decoded), *back);
  // 3 x 2 pixels make 12 bytes, but a 2 x 2 picture needs 8.
  EXPECT_EQ(raw_to_canvas(raw, 2, 2).error().render(), "a RAW picture of 12 bytes is not 2x2");
}

}  // namespace
}  // namespace korrimand
