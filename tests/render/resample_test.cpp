#include "render/resample.h"

#include <gtest/gtest.h>

#include "picture/test_pictures.h"

namespace korrimand {
namespace {

std::array<std::uint8_t, 4> rgba_at(const Image& image, int x, int y) {
  const auto* pixel = &image.rgba[static_cast<std::size_t>(y * image.width + x) * 4];
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

Image flat(int width, int height, std::array<std::uint8_t, 4> colour) {
  Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), colour.begin(), colour.end());
  return image;
}

TEST(Resample, NearestRepeatsPixels) {
  const Image source = test::gradient_image(2, 2, true);
  const Image big = resize_nearest(source, 4, 6);
  ASSERT_EQ(big.width, 4);
  ASSERT_EQ(big.height, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba_at(big, x, y), rgba_at(source, x / 2, y / 3)) << x << "," << y;
  }
  const Image small = resize_nearest(test::gradient_image(9, 3), 3, 1);
  EXPECT_EQ(rgba_at(small, 0, 0), rgba_at(test::gradient_image(9, 3), 1, 1));  // the pixel under the centre
  EXPECT_EQ(rgba_at(small, 2, 0), rgba_at(test::gradient_image(9, 3), 7, 1));
}

// A flat picture stays flat at every size: the weights sum to one and the edges repeat the border
// instead of fading to black.
TEST(Resample, LanczosKeepsFlatPicturesFlatUpToTheEdges) {
  const std::array<std::uint8_t, 4> colour{200, 30, 120, 255};
  for (const auto [from_w, from_h, to_w, to_h] : {std::array{64, 48, 16, 12}, {10, 10, 32, 32}, {640, 480, 320, 240},
                                                    {7, 3, 20, 2}, {1, 1, 5, 5}, {5, 5, 1, 1}}) {
    const Image out = resize_lanczos(flat(from_w, from_h, colour), to_w, to_h);
    ASSERT_EQ(out.width, to_w);
    ASSERT_EQ(out.height, to_h);
    for (int y = 0; y < to_h; ++y) {
      for (int x = 0; x < to_w; ++x) ASSERT_EQ(rgba_at(out, x, y), colour) << from_w << "->" << to_w << " at " << x << "," << y;
    }
  }
}

TEST(Resample, LanczosAtTheSameSizeChangesNothing) {
  const Image picture = test::gradient_image(13, 9, true);
  EXPECT_EQ(resize_lanczos(picture, 13, 9), picture);
  const Canvas canvas = image_to_canvas(test::gradient_image(13, 9));
  EXPECT_EQ(resize_lanczos(canvas, 13, 9), canvas);
}

// Enlarging a hard black-white edge makes the filter overshoot past 255 and below 0; the result must
// clamp there, never wrap around into a dark dot on the white side or a bright one on the black.
TEST(Resample, RingingIsClampedNotWrapped) {
  Canvas edge = make_canvas(8, 1, {0, 0, 0});
  fill_rect(edge, 4, 0, 4, 1, {255, 255, 255});
  const Canvas wide = resize_lanczos(edge, 64, 1);
  for (int x = 0; x < 28; ++x) EXPECT_LE(pixel_at(wide, x, 0).red, 40) << x;
  for (int x = 36; x < 64; ++x) EXPECT_GE(pixel_at(wide, x, 0).red, 215) << x;
  EXPECT_EQ(pixel_at(wide, 0, 0).red, 0);
  EXPECT_EQ(pixel_at(wide, 63, 0).red, 255);
}

// A reduced logo keeps its colour at its soft edge: the transparent pixels around it are black with
// alpha 0 and must not darken it.
TEST(Resample, TransparentPixelsLendNoColour) {
  Image logo = flat(16, 16, {0, 0, 0, 0});
  for (int y = 4; y < 12; ++y) {
    for (int x = 4; x < 12; ++x) {
      auto* pixel = &logo.rgba[static_cast<std::size_t>(y * 16 + x) * 4];
      pixel[0] = 250;
      pixel[1] = 120;
      pixel[3] = 255;
    }
  }
  const Image small = resize_lanczos(logo, 5, 5);
  int partial = 0;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const auto pixel = rgba_at(small, x, y);
      if (pixel[3] < 20) continue;  // too faint for the colour to be exact
      partial += pixel[3] < 255;
      EXPECT_NEAR(pixel[0], 250, 6) << x << "," << y;
      EXPECT_NEAR(pixel[1], 120, 6) << x << "," << y;
    }
  }
  EXPECT_GT(partial, 0);
}

Image crop(const Image& image, const ResizeWindow& window) {
  Image out{window.width, window.height, {}};
  for (int y = window.y; y < window.y + window.height; ++y) {
    const auto* row = &image.rgba[static_cast<std::size_t>(y * image.width + window.x) * 4];
    out.rgba.insert(out.rgba.end(), row, row + static_cast<std::ptrdiff_t>(window.width) * 4);
  }
  return out;
}

// A window is the whole resize cut, pixel for pixel, whether the window's rows read the source's
// first rows, its middle or its last.
TEST(Resample, AWindowHoldsThePixelsOfTheWholeResize) {
  const struct {
    int from_w, from_h, to_w, to_h;
    ResizeWindow window;
  } cases[] = {
      {40, 3, 600, 45, {280, 0, 40, 45}},   // enlarged, the middle columns
      {3, 50, 30, 500, {0, 230, 30, 24}},   // enlarged, the middle rows
      {64, 48, 16, 12, {3, 2, 5, 7}},       // reduced, an inner block
      {64, 48, 16, 12, {11, 5, 5, 7}},      // reduced, touching the far edges
      {9, 9, 9, 9, {0, 0, 9, 9}},           // the whole picture
  };
  for (const auto& [from_w, from_h, to_w, to_h, window] : cases) {
    const Image picture = test::gradient_image(from_w, from_h, true);
    EXPECT_EQ(resize_lanczos_window(picture, to_w, to_h, window), crop(resize_lanczos(picture, to_w, to_h), window))
        << from_w << "x" << from_h << " -> " << to_w << "x" << to_h << " at " << window.x << "," << window.y;
  }
}

TEST(Resample, ReducesByAveragingBlocks) {
  // 2 x 2 blocks of one colour each, halved: every block becomes one pixel of about its colour.
  Image source = flat(8, 8, {0, 0, 0, 255});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) source.rgba[static_cast<std::size_t>(y * 8 + x) * 4] = static_cast<std::uint8_t>((x / 2) * 60 + (y / 2) * 5);
  }
  const Image half = resize_lanczos(source, 4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(rgba_at(half, x, y)[0], x * 60 + y * 5, 12) << x << "," << y;
  }
}

}  // namespace
}  // namespace korrimand
