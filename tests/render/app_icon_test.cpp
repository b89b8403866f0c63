/*
 * Tests how a program's icon becomes a key picture and an accent colour. Each channel is
 * posterised to five levels, hues are sorted into twelve buckets, and the dominant bucket's
 * weighted colour is blended into slate as the accent. A program without an icon gets a square
 * with its initial. Pictures and accents are cached by program name in two maps, and both are
 * emptied once a 33rd name arrives.
 */
#include "render/app_icon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/font.h"
#include "render/live_colours.h"

namespace korrimand {
namespace {

// A picture of one colour with one alpha.
Image solid(int side, Rgb colour, std::uint8_t alpha = 255) {
  // A square picture, side by side pixels, built row-major with four bytes per pixel.
  Image image{side, side, {}};
  for (int pixel = 0; pixel < side * side; ++pixel) image.rgba.insert(image.rgba.end(), {colour.red, colour.green, colour.blue, alpha});
  return image;
}

// Pictures side by side, each `side` wide: their pixels in one row of pictures.
Image side_by_side(const std::vector<Image>& parts) {
  // Every part is taken to be square and as wide as the first. Row y of the result is row y of
  // each part in turn, so the parts sit left to right.
  const int side = parts.front().width;
  Image image{side * static_cast<int>(parts.size()), side, {}};
  for (int y = 0; y < side; ++y) {
    for (const auto& part : parts) {
      const auto row = part.rgba.begin() + static_cast<std::ptrdiff_t>(y) * side * 4;
      image.rgba.insert(image.rgba.end(), row, row + side * 4);
    }
  }
  return image;
}

TEST(AppIcon, PosterisesEachChannelToFiveLevels) {
  // Each level spans 64 values starting at 32: 0-31 give 0, 32-95 give 63, 96-159 give 127,
  // 160-223 give 191, and 224-255 give 255.
  const std::pair<int, int> cases[] = {{0, 0},     {31, 0},     {32, 63},   {63, 63},   {95, 63},   {96, 127},
                                       {127, 127}, {159, 127}, {160, 191}, {191, 191}, {223, 191}, {224, 255},
                                       {255, 255}};
  for (const auto& [value, level] : cases) EXPECT_EQ(posterise_channel(static_cast<std::uint8_t>(value)), level) << value;
  const Image icon{1, 1, {10, 100, 200, 77}};
  // 10, 100 and 200 land on 0, 127 and 191, while the alpha 77 passes through untouched.
  EXPECT_EQ(posterise(icon).rgba, (std::vector<std::uint8_t>{0, 127, 191, 77}));  // alpha kept
}

TEST(AppIcon, SortsHuesIntoTwelveBucketsOf30Degrees) {
  // Buckets are 30 degrees wide and start at pure red. {255, 127, 0} sits just under 30 degrees
  // and stays in bucket 0, while {255, 0, 1}, just under 360 degrees, lands in bucket 11 rather
  // than wrapping to 0.
  const std::pair<Rgb, int> cases[] = {
      {{255, 0, 0}, 0},     {{255, 127, 0}, 0},   {{255, 191, 0}, 1}, {{255, 255, 0}, 2},   {{127, 255, 0}, 3},
      {{0, 255, 0}, 4},     {{0, 255, 127}, 4},   {{0, 255, 191}, 5}, {{0, 255, 255}, 6},   {{0, 127, 255}, 7},
      {{0, 0, 255}, 8},     {{127, 0, 255}, 8},   {{191, 0, 255}, 9}, {{255, 0, 255}, 10},  {{255, 0, 127}, 11},
      {{255, 0, 1}, 11},
  };
  for (const auto& [colour, bucket] : cases) {
    EXPECT_EQ(hue_bucket(colour), bucket) << int{colour.red} << "," << int{colour.green} << "," << int{colour.blue};
  }
}

TEST(AppIcon, TheDominantHueMixedIntoSlateIsTheAccent) {
  // Both colours are already posterised, so they reach the hue buckets unchanged: red in bucket 0
  // and this blue in bucket 8.
  const Rgb red{255, 63, 0};
  const Rgb blue{0, 63, 255};
  const struct {
    const char* what;
    Image icon;
    std::optional<Rgb> accent;
  } cases[] = {
      {"one hue", solid(4, red), Rgb{115, 50, 36}},
      {"grey shades only", side_by_side({solid(4, {63, 63, 63}), solid(4, {191, 191, 191}), solid(4, {255, 255, 255})}),
       std::nullopt},
      {"black", solid(4, {0, 0, 0}), std::nullopt},
      {"see-through", solid(4, red, 127), std::nullopt},
      {"half see-through counts", solid(4, red, 128), Rgb{115, 50, 36}},
      {"too pale: saturation 55", solid(4, {255, 255, 200}), std::nullopt},
      {"pale but saturated enough: 64", solid(4, {255, 255, 191}), blend_towards(live_colour::slate, {255, 255, 191}, 35)},
      {"more red than blue", side_by_side({solid(4, red), solid(4, red), solid(4, blue)}), Rgb{115, 50, 36}},
      {"a tie goes to the later bucket", side_by_side({solid(4, red), solid(4, blue)}), Rgb{26, 50, 125}},
      // Bright and dark red fall into one bucket, averaged by weight (255 and 127).
      {"a bucket's weighted average", side_by_side({solid(4, {255, 0, 0}), solid(4, {127, 0, 0})}),
       blend_towards(live_colour::slate, {212, 0, 0}, 35)},
  };
  // Pixels below alpha 128 and greys are ignored, and a colour paler than the case labels'
  // saturation 64 gives no accent. On a tie the later bucket wins, so blue beats red. Within a
  // bucket colours average by weight: (255·255 + 127·127) / 382 = 212.
  for (const auto& test : cases) EXPECT_EQ(icon_accent(test.icon), test.accent) << test.what;
}

TEST(AppIcon, AProgramWithoutAnIconShowsItsInitialOnTheSquare) {
  // The letter square is 32 pixels wide, and its corner shows the plain fill.
  const Canvas c_square = draw_letter_square("C");
  EXPECT_EQ(c_square.width, 32);
  EXPECT_EQ(pixel_at(c_square, 0, 0), letter_square_fill);
  // The C at scale 3, centred: its left stroke's dots are 3 x 3 blocks from x = 7.
  EXPECT_EQ(pixel_at(c_square, 7, 5 + 3 * 3), letter_square_ink);
  EXPECT_EQ(pixel_at(c_square, 6, 5 + 3 * 3), letter_square_fill);
  // The initial is the first letter or digit of the name, uppercased, so leading punctuation and
  // extensions do not matter. A name with neither gives the bare fill, as the last two checks
  // show.
  const std::pair<const char*, const char*> cases[] = {
      {"code.exe", "C"}, {"Code", "C"}, {"_7zip", "7"}, {"-.x", "X"}};
  for (const auto& [process, letter] : cases) EXPECT_EQ(draw_letter_square(process), draw_letter_square(letter)) << process;
  EXPECT_NE(draw_letter_square("code.exe"), draw_letter_square("D"));
  EXPECT_EQ(draw_letter_square("..."), make_canvas(32, 32, letter_square_fill));
  EXPECT_EQ(draw_letter_square(""), make_canvas(32, 32, letter_square_fill));
}

TEST(AppIcon, AnEntryWithoutAnIconIsTheLetterSquareWithNoAccent) {
  // Without an icon the entry is the letter square sent with lift 0 and no accent. The canvas
  // passed as the third argument does not show in this result.
  const auto entry = make_app_icon_entry(std::nullopt, "code.exe", make_canvas(32, 32, {9, 9, 9}), 0);
  EXPECT_EQ(entry.picture, to_raw(draw_letter_square("C"), 0));
  EXPECT_FALSE(entry.accent.has_value());
  // A given icon is posterised before use: 250, 40 and 20 become 255, 63 and 0. Its accent is the
  // one a solid posterised red gives.
  const auto with_icon = make_app_icon_entry(solid(32, {250, 40, 20}), "code.exe", make_canvas(32, 32), 0);
  EXPECT_EQ(with_icon.picture, to_raw(make_canvas(32, 32, {255, 63, 0}), 0));
  EXPECT_EQ(with_icon.accent, (Rgb{115, 50, 36}));
}

// The maker counts its calls, so the test can tell a cache hit from a fresh build.
TEST(AppIcon, EachCacheIsEmptiedWhenThe33rdApplicationComes) {
  AppIconCaches caches;
  int made = 0;
  const auto maker = [&](Rgb colour) {
    return [&made, colour] {
      ++made;
      return AppIconEntry{{}, colour};
    };
  };
  for (int app = 0; app < 32; ++app) (void)app_icon(caches, "app" + std::to_string(app), maker({1, 2, 3}));
  EXPECT_EQ(caches.pictures.size(), 32U);
  EXPECT_EQ(caches.accents.size(), 32U);
  (void)app_icon(caches, "app5", maker({1, 2, 3}));
  EXPECT_EQ(made, 32);  // from the cache

  (void)app_icon(caches, "app32", maker({4, 5, 6}));
  EXPECT_EQ(made, 33);
  EXPECT_EQ(caches.pictures.size(), 1U);
  EXPECT_EQ(caches.accents.size(), 1U);
  EXPECT_TRUE(caches.pictures.contains("app32"));
  EXPECT_EQ(caches.accents.at("app32"), (Rgb{4, 5, 6}));
}

// app_accent serves a cached accent even after the pictures are dropped. app_icon finds no picture
// and builds the entry again, which is why the count rises to 2.
TEST(AppIcon, TheAccentOutlivesThePictures) {
  AppIconCaches caches;
  int made = 0;
  const AppIconMaker maker = [&] {
    ++made;
    return AppIconEntry{{1, 2}, Rgb{7, 8, 9}};
  };
  EXPECT_EQ(app_accent(caches, "/usr/bin/editor", maker), (Rgb{7, 8, 9}));
  caches.pictures.clear();  // as a new accent clears them
  EXPECT_EQ(app_accent(caches, "/usr/bin/editor", maker), (Rgb{7, 8, 9}));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(app_icon(caches, "/usr/bin/editor", maker).picture, (RawBytes{1, 2}));
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace korrimand
