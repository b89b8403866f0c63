/*
 * Checks the screen backdrop: a colour-only backdrop, a picture blended with a tint, cover-fitting
 * pictures of any shape to 320 x 240, cutting pieces for slots and badges, and building a backdrop
 * from a screen spec. A 320 x 240 screen with a 4 x 3 grid gives 80 x 64 slots above a 48-row
 * strip. A 3 x 2 grid gives 106 x 96 slots. The expect_all and row_bands helpers let the tests
 * check rectangles and tell which source rows survived.
 */
#include "render/screen.h"

#include <gtest/gtest.h>

#include "picture/test_pictures.h"
#include "render/resample.h"
#include "render/test_colours.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

constexpr Rgb teal{0x10, 0x80, 0x80};
using test::black;

// Every pixel in the rectangle is `colour`.
void expect_all(const Canvas& canvas, int x, int y, int width, int height, Rgb colour) {
  // ASSERT_EQ inside this void helper ends only the helper, at the first wrong pixel; the test
  // goes on afterwards.
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      ASSERT_EQ(pixel_at(canvas, column, row), colour) << column << "," << row;
    }
  }
}

// Bands of 8 rows, each its own colour, so a test can tell which source rows survived.
Image row_bands(int width, int height) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Row 12, for example, lies in band 1, giving red 9 and green 246.
      const auto band = static_cast<std::uint8_t>((y / 8) * 9 % 256);
      image.rgba.insert(image.rgba.end(), {band, static_cast<std::uint8_t>(255 - band), 100, 255});
    }
  }
  return image;
}

TEST(Backdrop, ColourOnlyFillsEmptySlotsInsideTheirGutter) {
  // No picture and tint 0: the whole canvas takes the colour and no slot gets a picture piece.
  const Backdrop backdrop = make_backdrop(teal, true, nullptr, 0, 3, 2).value();
  EXPECT_FALSE(backdrop.image.has_value());
  EXPECT_FALSE(slot_piece(backdrop, 0).has_value());
  expect_all(backdrop.canvas, 0, 0, 320, 240, teal);
  const Canvas face = empty_slot_face(backdrop, 5);
  // 320 / 3 = 106 wide, and 192 / 2 = 96 high.
  ASSERT_EQ(face.width, 106);
  ASSERT_EQ(face.height, 96);
  // The colour fills the slot inside a 2-pixel black gutter; the top and right edges are checked.
  expect_all(face, 2, 2, 102, 92, teal);
  expect_all(face, 0, 0, 106, 2, black);
  expect_all(face, 104, 0, 2, 96, black);
}

TEST(Backdrop, PictureTintAndStrip) {
  const Image picture = test::gradient_image(320, 240);
  const Canvas bare = image_to_canvas(picture);
  for (const int tint : {0, 60, 100}) {
    const Backdrop backdrop = make_backdrop(teal, true, &picture, tint, 4, 3).value();
    ASSERT_TRUE(backdrop.image.has_value());
    EXPECT_EQ(*backdrop.image, bare);  // already 320 x 240: nothing is resampled away
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 191}, {100, 50}}) {
      // Each pixel is the bare picture blended toward teal by the tint percent.
      EXPECT_EQ(pixel_at(backdrop.canvas, x, y), tint_blend(pixel_at(bare, x, y), teal, tint)) << tint;
    }
    expect_all(backdrop.canvas, 0, 192, 320, 48, teal);  // the strip never shows the picture
    const auto piece = slot_piece(backdrop, 5);          // column 1, row 1: (80, 64)
    ASSERT_TRUE(piece.has_value());
    EXPECT_EQ(piece->tint, tint);
    EXPECT_EQ(piece->image, cut(bare, 80, 64, 80, 64));
    const Canvas empty = empty_slot_face(backdrop, 5);
    // Pixel (10, 10) of slot 5's face is canvas pixel (90, 74), the slot origin plus 10.
    EXPECT_EQ(pixel_at(empty, 10, 10), pixel_at(backdrop.canvas, 90, 74));
  }
  // A tint above 100 is stored as 100.
  EXPECT_EQ(make_backdrop(teal, true, &picture, 255, 4, 3)->tint, 100);
}

TEST(Backdrop, CoverFit) {
  // 640 x 480 halves exactly: 2 x 2 blocks of one colour come out as that colour.
  Image big{640, 480, {}};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      big.rgba.insert(big.rgba.end(), {static_cast<std::uint8_t>(x / 2 % 2 * 200), 50, 50, 255});
    }
  }
  // An exact halving must equal a plain whole-picture reduction.
  const Canvas halved = cover_fit(big, 320, 240).value();
  ASSERT_EQ(halved.width, 320);
  ASSERT_EQ(halved.height, 240);
  EXPECT_EQ(halved, image_to_canvas(resize_lanczos(big, 320, 240)));  // reduced whole, nothing cropped
  // Output column 100 reads source columns 200 and 201, which give red 0. Column 101 reads columns
  // 202 and 203, which give red 200.
  EXPECT_NEAR(pixel_at(halved, 100, 100).red, 0, 40);
  EXPECT_NEAR(pixel_at(halved, 101, 100).red, 200, 40);

  // 100 x 100 grows to 320 x 320 and keeps its middle 240 rows (source rows 12.5 to 87.5).
  const Image square = row_bands(100, 100);
  // The scale is 3.2, so output row 0 sits at source row 12.5, in band 1, which gives red 9. Row
  // 239 sits at about row 87, in band 10, which gives red 90.
  const Canvas fitted = cover_fit(square, 320, 240).value();
  ASSERT_EQ(fitted.height, 240);
  const Image full = resize_lanczos(square, 320, 320);
  EXPECT_EQ(fitted, cut(image_to_canvas(full), 0, 40, 320, 240));
  EXPECT_NEAR(pixel_at(fitted, 160, 0).red, (12 / 8) * 9, 2);
  EXPECT_NEAR(pixel_at(fitted, 160, 239).red, (87 / 8) * 9, 2);

  // A wide picture keeps its middle columns.
  const Canvas wide = cover_fit(test::gradient_image(800, 240), 320, 240).value();
  EXPECT_NEAR(pixel_at(wide, 0, 0).red, 240 * 255 / 799, 2);
}

// A long thin picture is stretched to thousands of times its length before the centre is cut; only
// the screen's window may be made, or a 160-byte file would need gigabytes.
TEST(Backdrop, CoverFitOfAnExtremeShapeMakesOnlyTheScreen) {
  // 20000 x 1 scaled to a 240-pixel height would be 4800000 pixels wide.
  const Canvas wide = cover_fit(test::gradient_image(20000, 1), 320, 240).value();
  ASSERT_EQ(wide.width, 320);
  ASSERT_EQ(wide.height, 240);
  EXPECT_NEAR(pixel_at(wide, 160, 0).red, 127, 1);  // the middle of the gradient
  // A one-row source gives the same colour at the top and bottom of each column.
  EXPECT_EQ(pixel_at(wide, 160, 0), pixel_at(wide, 160, 239));

  const Canvas tall = cover_fit(test::gradient_image(1, 20000), 320, 240).value();
  ASSERT_EQ(tall.height, 240);
  EXPECT_NEAR(pixel_at(tall, 0, 120).green, 127, 1);
  EXPECT_EQ(pixel_at(tall, 0, 120), pixel_at(tall, 319, 120));

  // This shape is refused with an error rather than rendered.
  const auto refused = cover_fit(test::gradient_image(1, 1000000), 320, 240);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().render(), "a picture of 1x1000000 pixels is too narrow to cover the screen");
}

TEST(ScreenBackground, CutsTheBackdropOrFillsTheDefaultColour) {
  // With no backdrop, the requested size is filled with the default screen colour.
  expect_all(screen_background(std::nullopt, 274, 194, 44, 44), 0, 0, 44, 44, default_screen_colour);
  Backdrop backdrop = make_backdrop(teal, true, nullptr, 0, 4, 3).value();
  // Painting the badge area first shows the badge is cut from the backdrop canvas itself.
  fill_rect(backdrop.canvas, 274, 194, 44, 44, {1, 2, 3});
  const Canvas badge = screen_background(backdrop, 274, 194, 44, 44);
  ASSERT_EQ(badge.width, 44);
  expect_all(badge, 0, 0, 44, 44, {1, 2, 3});
  expect_all(screen_background(backdrop, 0, 0, 4, 4), 0, 0, 4, 4, teal);
}

TEST(BuildBackdrop, NothingColourPictureAndErrors) {
  const test::ScratchDir folder;
  folder.write("hills.png", encode_png(test::gradient_image(640, 480)).value());
  // The first 60 bytes of a valid PNG stand for a damaged file.
  folder.write("broken.png", encode_png(test::gradient_image(64, 48)).value().substr(0, 60));
  const auto build = [&](std::optional<ScreenSpec> screen) { return build_backdrop(screen, folder.path(), 4, 3); };

  // Neither no spec nor a spec with only a tint gives a backdrop; both succeed with an empty
  // optional.
  EXPECT_FALSE(build(std::nullopt).value().has_value());
  EXPECT_FALSE(build(ScreenSpec{.tint = 50}).value().has_value());

  const auto coloured = build(ScreenSpec{.color = "#108080"});
  ASSERT_TRUE(coloured.has_value() && coloured->has_value());
  EXPECT_EQ((*coloured)->colour, teal);
  EXPECT_TRUE((*coloured)->colour_given);
  EXPECT_FALSE((*coloured)->image.has_value());

  const auto pictured = build(ScreenSpec{.image = "hills.png", .tint = 100});
  ASSERT_TRUE(pictured.has_value() && pictured->has_value());
  EXPECT_EQ((*pictured)->colour, default_screen_colour);
  EXPECT_FALSE((*pictured)->colour_given);
  ASSERT_TRUE((*pictured)->image.has_value());
  // The picture is kept, but at tint 100 the canvas shows only the default colour.
  expect_all((*pictured)->canvas, 0, 0, 320, 240, default_screen_colour);  // tint 100 hides the picture

  struct Case {
    ScreenSpec screen;
    std::string message;
  };
  // Error messages quote the full path inside the scratch folder.
  const auto at = [&](const char* name) { return (folder.path() / name).string(); };
  const Case cases[] = {
      {{.color = "#1234"}, "screen colour: colour #1234 must be #rgb or #rrggbb"},
      {{.color = "#12345g", .image = "hills.png"}, "screen colour: bad colour #12345g"},
      {{.image = "gone.png"}, "loading background " + at("gone.png") + ": " + test::missing_file_words()},
      {{.color = "#000", .image = "broken.png"},
       "loading background " + at("broken.png") + ": picture is damaged or cut short"},
  };
  for (const auto& c : cases) {
    const auto built = build(c.screen);
    ASSERT_FALSE(built.has_value()) << c.message;
    EXPECT_EQ(built.error().render(), c.message);
  }
}

}  // namespace
}  // namespace korrimand
