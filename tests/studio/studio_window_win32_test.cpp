// The Windows Studio draws its window under Wine: the starter profiles on the stage, captured. Wine
// has neither the Windows fonts nor Windows' OpenGL, so the capture is checked where the picture
// does not depend on them: its size, the bars' fill and a face's colour.

#include <gtest/gtest.h>

#include "picture/image.h"
#include "profile/starters.h"
#include "studio/studio_start.h"
#include "studio/studio_capture.h"
#include "support/scratch_dir.h"

namespace korrimand::studio {
namespace {

std::array<std::uint8_t, 3> rgb_at(const Image& image, int x, int y) {
  const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

TEST(StudioWindowWin32, TheStarterProfilesOnTheStage) {
  test::ScratchDir scratch;
  const auto profiles = scratch.path() / "profiles";
  ASSERT_TRUE(init_starter_profiles(profiles, false));
  auto app = open_studio(scratch.path(), profiles);
  const auto png = scratch.path() / "studio.png";
  auto ran = test::capture_studio(app, png);
  ASSERT_TRUE(ran) << ran.error().render();
  const auto captured = load_image(png);
  ASSERT_TRUE(captured) << captured.error().render();
  // The window is as wide as the Xvfb screen allows, and never below its smallest size.
  EXPECT_GE(captured->width, 940);
  EXPECT_EQ(captured->height, 820);
  const std::array<std::uint8_t, 3> bar{0x28, 0x2c, 0x38};
  EXPECT_EQ(rgb_at(*captured, captured->width - 10, 4), bar) << "the top bar";
  EXPECT_EQ(rgb_at(*captured, captured->width - 10, captured->height - 5), bar) << "the bottom bar";
  // The first face's fill, #3d5a80 through RGB565: the COPY tile of the default profile.
  EXPECT_EQ(rgb_at(*captured, 270, 310), (std::array<std::uint8_t, 3>{0x39, 0x59, 0x84}));
  if (const char* keep = std::getenv("KORRIMAND_KEEP_CAPTURE")) std::filesystem::copy_file(png, keep);
}

}  // namespace
}  // namespace korrimand::studio
