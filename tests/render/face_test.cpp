/*
 * Tests the drawing of a key face in layers. The base is a two-pixel black gutter and a bevel over
 * either a background colour or a tinted backdrop piece, whose average becomes the background. A
 * static face then adds a label sized to its scale, an optional picture trimmed and fitted above
 * it, corner marks and an optional hold mark. Live tiles get a placeholder instead, and
 * render_face parses colours, loads pictures and turns the canvas into bytes. Most expected
 * pictures are built from the same primitives, so a change in one layer shows up as a mismatch.
 */
#include "render/face.h"

#include <gtest/gtest.h>

#include "render/font.h"
#include "render/test_colours.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand {
namespace {

constexpr Rgb slate_blue{0x37, 0x47, 0x7a};
constexpr Rgb white{255, 255, 255};
using test::black;

TileSpec tile_labelled(std::string label) {
  TileSpec tile;
  tile.label = std::move(label);
  return tile;
}

TileSpec with_hold(TileSpec tile) {
  tile.hold = ActionSpec{.type = ActionType::key, .chord = "ctrl+c"};
  return tile;
}

Image flat_image(int width, int height, std::array<std::uint8_t, 4> colour) {
  Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), colour.begin(), colour.end());
  return image;
}

// Columns 0-1, columns 78-79, rows 0-1 and rows 62-63 are black gutter. Row 2 is lightened 40 and
// row 3 lightened 18, mirrored as darkening in rows 61 and 60. The side columns 2 and 77 take 18
// either way and win at the corners, and the plain background starts at row 4 and column 3.
TEST(FaceBase, GutterAndBevel) {
  const FaceBase base = draw_face_base(slate_blue, nullptr, 80, 64);
  const Canvas& face = base.canvas;
  EXPECT_EQ(base.background, slate_blue);
  struct Case {
    int x;
    int y;
    Rgb colour;
  };
  const Case cases[] = {
      {0, 0, black},  {1, 30, black},  {79, 30, black},  {78, 30, black},  {40, 1, black},
      {40, 63, black}, {40, 62, black},
      {40, 2, lighten(slate_blue, 40)}, {40, 3, lighten(slate_blue, 18)}, {40, 61, darken(slate_blue, 40)},
      {40, 60, darken(slate_blue, 18)}, {2, 30, lighten(slate_blue, 18)}, {77, 30, darken(slate_blue, 18)},
      {2, 2, lighten(slate_blue, 18)},  {77, 2, darken(slate_blue, 18)},  {2, 61, lighten(slate_blue, 18)},
      {40, 4, slate_blue},              {3, 30, slate_blue},              {76, 59, slate_blue},
  };
  for (const auto& c : cases) EXPECT_EQ(pixel_at(face, c.x, c.y), c.colour) << c.x << "," << c.y;
}

// Tinting 50 % toward red turns black into (0·50 + 255·50 + 50) / 100 = 128, and white into 255,
// 128, 128.
TEST(FaceBase, PieceIsTintedAndItsAverageIsTheBackground) {
  // Left half black, right half white, tinted 50 % toward red.
  BackdropPiece piece{make_canvas(10, 12, black), 50};
  fill_rect(piece.image, 5, 0, 5, 12, white);
  const FaceBase base = draw_face_base({255, 0, 0}, &piece, 10, 12);
  EXPECT_EQ(pixel_at(base.canvas, 4, 5), (Rgb{128, 0, 0}));
  EXPECT_EQ(pixel_at(base.canvas, 5, 5), (Rgb{255, 128, 128}));
  // The bevel still lightens row 2 of the tinted picture by 40.
  EXPECT_EQ(pixel_at(base.canvas, 4, 2), lighten({128, 0, 0}, 40));  // the bevel shades the tinted piece
  // Inside the gutter: x 2-7 (3 dark, 3 light columns), before the bevel.
  EXPECT_EQ(base.background, (Rgb{(128 + 255) / 2, 64, 64}));
  // A tint above 100 acts as 100, giving plain red.
  piece.tint = 250;  // counts as 100
  EXPECT_EQ(pixel_at(draw_face_base({255, 0, 0}, &piece, 10, 12).canvas, 5, 5), (Rgb{255, 0, 0}));
}

// What a face with only a label looks like, built from the primitives: the expected picture.
Canvas label_only(const std::string& text, int scale, int width, int height) {
  FaceBase base = draw_face_base(slate_blue, nullptr, width, height);
  const int y = scale == 1 ? (height - 7) / 2 : (height - 14) / 2;
  draw_text(base.canvas, centred_text_x(width, text, scale), y, text, scale, white);
  draw_corner_marks(base.canvas, slate_blue);
  return base.canvas;
}

TEST(StaticFace, LabelScaleAndFitting) {
  struct Case {
    std::string label;
    int width;
    std::string drawn;
    int scale;
  };
  // Scale 2 takes labels of up to six characters, 12 pixels each. Longer labels drop to scale 1
  // and are cut to nine characters plus "..". A label that needs cutting at scale 2 keeps four
  // plus "..". A two-byte UTF-8 character draws as one "?".
  const Case cases[] = {
      {"Play", 80, "Play", 2},
      {"Replay", 80, "Replay", 2},             // 6 x 12 = 72 = 80 - 8
      {"1234567", 80, "1234567", 1},
      {"1234567890123", 80, "123456789..", 1},
      {"Screenshot", 160, "Scre..", 2},        // scale 2 keeps 6 characters even on a wide slot
      {"caf\xC3\xA9", 80, "caf?", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(draw_static_face(tile_labelled(c.label), slate_blue, nullptr, nullptr, c.width, 64, true),
              label_only(c.drawn, c.scale, c.width, 64))
        << c.label;
  }
}

// The hold mark needs both the setting and a hold action with a type; a default ActionSpec counts
// as no hold.
TEST(StaticFace, HoldMarkFollowsTheSetting) {
  const TileSpec plain = tile_labelled("Copy");
  const TileSpec held = with_hold(plain);
  const Canvas without = draw_static_face(plain, slate_blue, nullptr, nullptr, 80, 64, true);
  EXPECT_EQ(draw_static_face(held, slate_blue, nullptr, nullptr, 80, 64, false), without);
  TileSpec none_hold = plain;
  none_hold.hold = ActionSpec{};
  EXPECT_EQ(draw_static_face(none_hold, slate_blue, nullptr, nullptr, 80, 64, true), without);

  const Canvas with = draw_static_face(held, slate_blue, nullptr, nullptr, 80, 64, true);
  const Rgb mark = mark_colour(slate_blue);
  int changed = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 80; ++x) {
      // The mark is a triangle in rows 3 to 9, from x = 70 + (y - 3) to x = 76, so its rows hold 7
      // down to 1 pixels.
      const bool in_triangle = y >= 3 && y <= 9 && x >= 70 + (y - 3) && x <= 76;
      EXPECT_EQ(pixel_at(with, x, y), in_triangle ? mark : pixel_at(without, x, y)) << x << "," << y;
      changed += in_triangle;
    }
  }
  EXPECT_EQ(changed, 7 + 6 + 5 + 4 + 3 + 2 + 1);
}

TEST(StaticFace, CornerMarks) {
  // On a 107 × 96 face the top-left marks run ten pixels along row 4 and down column 4, two pixels
  // thick, with the inside corner (6, 6) left clear. The bottom-right corner mirrors this.
  const Canvas face = draw_static_face(TileSpec{.icon = "x"}, slate_blue, nullptr, nullptr, 107, 96, true);
  const Rgb mark = mark_colour(slate_blue);
  for (const auto& [x, y] : {std::pair{4, 4}, {13, 4}, {13, 5}, {4, 13}, {5, 13}, {102, 91}, {93, 91}, {93, 90},
                             {102, 82}, {101, 82}}) {
    EXPECT_EQ(pixel_at(face, x, y), mark) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{14, 4}, {4, 14}, {6, 6}, {92, 91}, {102, 81}, {100, 89}}) {
    EXPECT_NE(pixel_at(face, x, y), mark) << x << "," << y;
  }
}

// A small logo inside a large transparent canvas is trimmed first, so it fills the box.
TEST(StaticFace, TransparentMarginsAreTrimmedBeforeFitting) {
  // Only a 10 × 5 block at x 95-104, y 100-104 is opaque red; the rest is fully transparent.
  Image logo = flat_image(200, 200, {0, 0, 0, 0});
  for (int y = 100; y < 105; ++y) {
    for (int x = 95; x < 105; ++x) {
      auto* pixel = &logo.rgba[static_cast<std::size_t>(y * 200 + x) * 4];
      pixel[0] = 255;
      pixel[3] = 255;
    }
  }
  // Box 68 x 52 without a label; 10 x 5 scales by 6.8 to 68 x 34, centred at (40, 32).
  const Canvas face = draw_static_face(TileSpec{.icon = "logo.png"}, slate_blue, &logo, nullptr, 80, 64, false);
  const Rgb red{255, 0, 0};
  EXPECT_EQ(pixel_at(face, 6, 15), red);
  EXPECT_EQ(pixel_at(face, 73, 48), red);
  EXPECT_NE(pixel_at(face, 5, 20), red);
  EXPECT_NE(pixel_at(face, 74, 20), red);
  EXPECT_NE(pixel_at(face, 40, 14), red);
  EXPECT_NE(pixel_at(face, 40, 49), red);
}

TEST(StaticFace, PictureAboveTheLabelWithOutline) {
  // An opaque 10 × 10 green square needs no trimming, so it scales to the full box height.
  const Image square = flat_image(10, 10, {0, 200, 0, 255});
  TileSpec tile = tile_labelled("Go");
  tile.icon = "go.png";
  const Canvas face = draw_static_face(tile, slate_blue, &square, nullptr, 80, 64, false);
  // Box 68 x 38 with a label: 38 x 38 centred at (40, 22), so rows 3-40 and columns 21-58.
  EXPECT_EQ(pixel_at(face, 21, 3), (Rgb{0, 200, 0}));
  EXPECT_EQ(pixel_at(face, 58, 40), (Rgb{0, 200, 0}));
  EXPECT_NE(pixel_at(face, 59, 40), (Rgb{0, 200, 0}));
  EXPECT_NE(pixel_at(face, 58, 41), (Rgb{0, 200, 0}));
  // "Go" at scale 2 sits at y = 64 - 20 = 44, with a black outline one pixel around the white text.
  FaceBase expected = draw_face_base(slate_blue, nullptr, 80, 64);
  draw_fitted_picture(expected.canvas, square, 68, 38, 40, 22);
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
    draw_text(expected.canvas, 28 + dx, 44 + dy, "Go", 2, black);
  }
  draw_text(expected.canvas, 28, 44, "Go", 2, white);
  draw_corner_marks(expected.canvas, slate_blue);
  EXPECT_EQ(face, expected.canvas);
}

TEST(StaticFace, OutlineOverABackdropUnlessItIsHidden) {
  struct Case {
    int tint;
    bool outline;
  };
  // A backdrop tinted below 100 still shows, so the text gets an outline. At 100 or above the
  // piece is plain colour and no outline is drawn.
  const Case cases[] = {{0, true}, {60, true}, {99, true}, {100, false}, {150, false}};
  for (const auto& c : cases) {
    BackdropPiece piece{make_canvas(80, 64, {200, 200, 200}), c.tint};
    const Canvas face = draw_static_face(tile_labelled("A"), slate_blue, nullptr, &piece, 80, 64, false);
    // "A" at scale 2, x = 34, y = 25: the pixel left of its bottom-left stroke is outline or fill.
    const Rgb text = contrast_colour(draw_face_base(slate_blue, &piece, 80, 64).background);
    const Rgb opposite = text == white ? black : white;
    EXPECT_EQ(pixel_at(face, 33, 37) == opposite, c.outline) << c.tint;
  }
}

TEST(PlaceholderFace, LabelOnTopAndDashes) {
  TileSpec tile = with_hold(tile_labelled("Now playing"));
  tile.live = LiveFace{};
  // A placeholder puts the label at scale 1 on row 6, cut to "Now play..". It draws "--" at scale
  // 2 at (28, 46) in a dim colour, then the corner marks and the hold mark.
  const Canvas face = draw_placeholder_face(tile, slate_blue, nullptr, 80, 96, true);
  FaceBase expected = draw_face_base(slate_blue, nullptr, 80, 96);
  const Rgb dim{0x96, 0x9E, 0xB0};
  draw_text(expected.canvas, centred_text_x(80, "Now play..", 1), 6, "Now play..", 1, dim);
  draw_text(expected.canvas, 28, 46, "--", 2, dim);
  draw_corner_marks(expected.canvas, slate_blue);
  draw_hold_mark(expected.canvas, slate_blue);
  EXPECT_EQ(face, expected.canvas);
}

// Both sides scale by the smaller of the two box ratios and are truncated: 6 × 9 in 148 × 166
// scales by 166 / 9 ≈ 18.44, giving 110 × 166.
TEST(FitInto, ScaleOfTheTighterSideTruncated) {
  struct Case {
    int width, height, box_width, box_height;
    int fitted_width, fitted_height;
  };
  const Case cases[] = {
      {10, 5, 68, 52, 68, 34},  {3, 7, 68, 52, 22, 52},    {256, 256, 68, 38, 38, 38}, {1000, 1, 68, 52, 68, 1},
      {3, 3, 68, 68, 68, 68},   {1, 1000, 68, 52, 1, 52},  {6, 9, 148, 166, 110, 166},
  };
  for (const auto& c : cases) {
    const FittedSize size = fit_into(c.width, c.height, c.box_width, c.box_height);
    EXPECT_EQ(size.width, c.fitted_width) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.fitted_height) << c.width << "x" << c.height;
  }
}

TEST(RenderFace, ErrorsNameTheColourOrThePicture) {
  const test::ScratchDir folder;
  // The file ends in .png but holds text, so loading it fails on the image type, not on the name.
  folder.write("notes.png", "just some text");
  const auto icon = [&](std::string name) { return (folder.path() / name).string(); };
  struct Case {
    TileSpec tile;
    std::string message;
  };
  // Colour errors quote the text as given. Relative icon names resolve against the folder, and an
  // absolute name yields the same message as its relative form.
  const Case cases[] = {
      {TileSpec{.label = "x", .bg = "#12345"}, "colour #12345 must be #rgb or #rrggbb"},
      {TileSpec{.label = "x", .bg = "xyz"}, "bad colour xyz"},
      {TileSpec{.icon = "missing.png"}, "loading icon " + icon("missing.png") + ": " + test::missing_file_words()},
      {TileSpec{.icon = "notes.png"}, "loading icon " + icon("notes.png") + ": unknown image type"},
      {TileSpec{.icon = icon("notes.png")}, "loading icon " + icon("notes.png") + ": unknown image type"},
  };
  for (const auto& c : cases) {
    const auto face = render_face(c.tile, folder.path(), std::nullopt, 80, 64, {});
    ASSERT_FALSE(face.has_value()) << c.message;
    EXPECT_EQ(face.error().render(), c.message);
  }
}

TEST(RenderFace, LiveTilesGetThePlaceholderWhateverTheirColour) {
  TileSpec tile = tile_labelled("Timer");
  tile.live = LiveFace{.kind = LiveKind::timer};
  // The picture path does not exist, so success here shows that a live face never tries to load
  // it.
  tile.icon = "no-such-picture.png";  // a live face never loads the picture
  const auto good = render_face(tile, ".", std::nullopt, 80, 64, {0, true});
  ASSERT_TRUE(good.has_value()) << good.error().render();
  EXPECT_EQ(*good, to_raw(draw_placeholder_face(tile, slate_blue, nullptr, 80, 64, true), 0));
  // An unparsable colour on a live tile does not fail; the result equals the default slate-blue
  // placeholder.
  tile.bg = "not a colour";
  const auto fallback = render_face(tile, ".", std::nullopt, 80, 64, {0, true});
  ASSERT_TRUE(fallback.has_value());
  EXPECT_EQ(*fallback, *good);
}

TEST(RenderFace, SettingsReachTheBytes) {
  const TileSpec tile = with_hold(tile_labelled("Copy"));
  const auto plain = render_face(tile, ".", std::nullopt, 80, 64, {0, true});
  const auto lifted = render_face(tile, ".", std::nullopt, 80, 64, {60, true});
  const auto unmarked = render_face(tile, ".", std::nullopt, 80, 64, {0, false});
  ASSERT_TRUE(plain && lifted && unmarked);
  // The first setting is passed to to_raw as its lift. The second decides whether the hold mark is
  // drawn, so a held tile without marks equals one with no hold.
  EXPECT_EQ(*plain, to_raw(draw_static_face(tile, slate_blue, nullptr, nullptr, 80, 64, true), 0));
  EXPECT_EQ(*lifted, to_raw(draw_static_face(tile, slate_blue, nullptr, nullptr, 80, 64, true), 60));
  EXPECT_NE(*lifted, *plain);
  EXPECT_EQ(*unmarked, *render_face(tile_labelled("Copy"), ".", std::nullopt, 80, 64, {0, true}));
  // 80 × 64 = 5120 pixels in 10240 bytes, so each pixel takes two bytes.
  EXPECT_EQ(plain->size(), 10240U);
}

}  // namespace
}  // namespace korrimand
