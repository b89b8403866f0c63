/*
 * Checks the canvas primitives. Reads outside the canvas clamp to the nearest edge pixel, writes
 * outside are dropped, and rectangles and cuts are clipped or clamped to fit. The colour helpers
 * lighten, darken, tint-blend, alpha-blend and pick contrast and mark colours, each with the
 * integer rounding shown in the worked numbers.
 */
#include "render/canvas.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

TEST(Canvas, ReadsClampToTheEdgeAndWritesOffTheCanvasAreDropped) {
  Canvas canvas = make_canvas(3, 2, {1, 2, 3});
  set_pixel(canvas, 0, 0, {10, 0, 0});
  set_pixel(canvas, 2, 1, {0, 20, 0});
  const Canvas before = canvas;
  for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-100, 100}}) set_pixel(canvas, x, y, {9, 9, 9});
  EXPECT_EQ(canvas, before);
  // (-5, -5) clamps to (0, 0) and (7, 9) to (2, 1). An empty canvas returns a default colour
  // instead of reading anywhere.
  EXPECT_EQ(pixel_at(canvas, -5, -5), (Rgb{10, 0, 0}));
  EXPECT_EQ(pixel_at(canvas, 7, 9), (Rgb{0, 20, 0}));
  EXPECT_EQ(pixel_at(canvas, 1, -3), (Rgb{1, 2, 3}));
  EXPECT_EQ(pixel_at(Canvas{}, 0, 0), (Rgb{}));
}

TEST(Canvas, FillRectAndCutStayInside) {
  Canvas canvas = make_canvas(4, 4, {0, 0, 0});
  // Columns -2 to 1 clip to 0 and 1, and rows 2 to 10 clip to 2 and 3.
  fill_rect(canvas, -2, 2, 4, 9, {255, 0, 0});
  EXPECT_EQ(pixel_at(canvas, 1, 3), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel_at(canvas, 2, 3), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel_at(canvas, 0, 1), (Rgb{0, 0, 0}));
  // A cut reads through the clamping: piece column 0 is canvas column -1, read as column 0.
  const Canvas piece = cut(canvas, -1, 2, 3, 3);
  ASSERT_EQ(piece.width, 3);
  EXPECT_EQ(pixel_at(piece, 0, 2), (Rgb{255, 0, 0}));  // clamped read of column -1, row 4
  EXPECT_EQ(pixel_at(piece, 2, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel_at(piece, 2, 2), (Rgb{255, 0, 0}));
}

TEST(Canvas, ColourArithmetic) {
  // Each channel moves by the amount, capped at 255 or floored at 0.
  EXPECT_EQ(lighten({250, 10, 0}, 40), (Rgb{255, 50, 40}));
  EXPECT_EQ(darken({250, 10, 0}, 40), (Rgb{210, 0, 0}));
  // (p * (100 - t) + c * t + 50) / 100: 100 * 0.7 + 201 * 0.3 = 130.3 -> 130; 1 * 0.5 + 0 * 0.5 = 0.5 -> 1.
  EXPECT_EQ(tint_blend({100, 1, 255}, {201, 0, 0}, 30), (Rgb{130, 1, 179}));
  EXPECT_EQ(tint_blend({100, 1, 255}, {0, 0, 0}, 50), (Rgb{50, 1, 128}));
  // A tint above 100 acts as 100, giving the tint colour exactly.
  EXPECT_EQ(tint_blend({100, 1, 255}, {7, 8, 9}, 250), (Rgb{7, 8, 9}));
  EXPECT_EQ(alpha_blend({10, 20, 30}, {200, 100, 0}, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(alpha_blend({10, 20, 30}, {200, 100, 0}, 255), (Rgb{200, 100, 0}));
  // (200 * 128 + 10 * 127) / 255 = 105.3 -> 105; (100 * 128 + 20 * 127) / 255 = 60.1 -> 60.
  EXPECT_EQ(alpha_blend({10, 20, 30}, {200, 100, 0}, 128), (Rgb{105, 60, 14}));
}

TEST(Canvas, ContrastAndMarkColours) {
  struct Case {
    Rgb background;
    Rgb text;
    Rgb mark;
  };
  const Case cases[] = {
      {{140, 140, 140}, {255, 255, 255}, {210, 210, 210}},  // luma exactly 140 is not above it
      {{141, 141, 141}, {0, 0, 0}, {71, 71, 71}},
      {{0x37, 0x47, 0x7a}, {255, 255, 255}, {0x7d, 0x8d, 0xc0}},
      {{255, 255, 0}, {0, 0, 0}, {185, 185, 0}},
      {{0, 0, 255}, {255, 255, 255}, {70, 70, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contrast_colour(c.background), c.text);
    EXPECT_EQ(mark_colour(c.background), c.mark);
  }
}

TEST(Canvas, BlendPixelLeavesOffCanvasAndTransparentAlone) {
  Canvas canvas = make_canvas(1, 1, {10, 20, 30});
  // Alpha 0 and a pixel off the canvas both leave the canvas unchanged. Alpha 128 gives the same
  // result as alpha_blend.
  blend_pixel(canvas, 0, 0, {255, 255, 255}, 0);
  blend_pixel(canvas, 1, 0, {255, 255, 255}, 255);
  EXPECT_EQ(pixel_at(canvas, 0, 0), (Rgb{10, 20, 30}));
  blend_pixel(canvas, 0, 0, {200, 100, 0}, 128);
  EXPECT_EQ(pixel_at(canvas, 0, 0), (Rgb{105, 60, 14}));
}

}  // namespace
}  // namespace korrimand
