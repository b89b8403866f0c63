// The Windows program's two tray icons (assets/windows, drawn by tools/icons): valid icon files
// whose largest image is 32 x 32 with real transparency, one with lit tiles and one grey.

#include <gtest/gtest.h>

#include <filesystem>

#include "picture/ico.h"
#include "profile/assets.h"
#include "support/built_paths.h"
#include "support/process.h"

namespace korrimand {
namespace {

Image tray_icon(const char* name) {
  const auto path = std::filesystem::path(test::built::source_dir).parent_path() / "assets" / "windows" / name;
  const auto bytes = test::slurp(path);
  EXPECT_TRUE(bytes) << path;
  auto image = decode_ico(bytes.value_or(""));
  EXPECT_TRUE(image) << name << ": " << (image ? "" : image.error().render());
  return image.value_or(Image{});
}

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(const Image& image, int x, int y) {
  const auto at = static_cast<std::size_t>((y * image.width + x) * 4);
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// A tile's colour is grey when its channels are equal.
bool grey(Rgba colour) { return colour.r == colour.g && colour.g == colour.b; }

TEST(TrayIcons, AreThirtyTwoPixelIconsWithLitOrGreyTiles) {
  const struct {
    const char* name;
    bool lit;
  } cases[] = {{"tray-connected.ico", true}, {"tray-disconnected.ico", false}};
  for (const auto& test : cases) {
    const Image icon = tray_icon(test.name);
    ASSERT_EQ(icon.width, 32) << test.name;
    ASSERT_EQ(icon.height, 32) << test.name;
    EXPECT_EQ(pixel(icon, 16, 0).a, 0) << test.name << ": the air above the deck is clear";
    EXPECT_EQ(pixel(icon, 0, 4).a, 0) << test.name << ": the case's corner is rounded";
    EXPECT_EQ(pixel(icon, 1, 4).a, 255) << test.name;
    const Rgba first_tile = pixel(icon, 6, 9);
    EXPECT_EQ(first_tile.a, 255) << test.name;
    EXPECT_EQ(!grey(first_tile), test.lit) << test.name;
  }
}

// Studio's window on Linux shows the icon Explorer shows for the Windows program: resource 1.
TEST(TrayIcons, TheConnectedOneIsTheProgramsIcon) {
  const auto path = std::filesystem::path(test::built::source_dir).parent_path() / "assets" / "windows" /
                    "tray-connected.ico";
  EXPECT_EQ(test::slurp(path), std::optional<std::string>(assets::program_icon_ico()));
}

}  // namespace
}  // namespace korrimand
