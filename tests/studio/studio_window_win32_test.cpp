// The Windows Studio draws its window under Wine: the starter profiles on the stage, captured. Wine
// has neither the Windows fonts nor Windows' OpenGL, so the capture is checked where the picture
// does not depend on them: its size, the bars' fill and a face's colour.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "picture/image.h"
#include "profile/grid.h"
#include "profile/starters.h"
#include "studio/studio_start.h"
#include "studio/studio_capture.h"
#include "support/scoped_variable.h"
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
  std::vector<CellOnScreen> cells;
  auto ran = test::capture_studio(app, png, [&](const StudioView& view) { cells = view.cells; });
  ASSERT_TRUE(ran) << ran.error().render();
  const auto captured = load_image(png);
  ASSERT_TRUE(captured) << captured.error().render();
  ASSERT_FALSE(cells.empty());
  // The window is as wide as the Xvfb screen allows, and never below its smallest size.
  EXPECT_GE(captured->width, 940);
  EXPECT_EQ(captured->height, 820);
  const std::array<std::uint8_t, 3> bar{0x28, 0x2c, 0x38};
  EXPECT_EQ(rgb_at(*captured, captured->width - 10, 4), bar) << "the top bar";
  EXPECT_EQ(rgb_at(*captured, captured->width - 10, captured->height - 5), bar) << "the bottom bar";
  // The first face's fill, #3d5a80 through RGB565: the COPY tile of the default profile, below its
  // label, wherever the stage's magnification put it in this window.
  const auto& copy = cells.front();
  const int x = static_cast<int>(copy.min.x + (copy.max.x - copy.min.x) / 10);
  const int y = static_cast<int>(copy.min.y + (copy.max.y - copy.min.y) * 3 / 4);
  EXPECT_EQ(rgb_at(*captured, x, y), (std::array<std::uint8_t, 3>{0x39, 0x59, 0x84}));
  if (const char* keep = std::getenv("KORRIMAND_KEEP_CAPTURE")) std::filesystem::copy_file(png, keep);
}

// KORRIMAND_SCALE stands for the monitor's DPI here: Wine's comes from its registry when its session
// starts, which one test cannot change. 1.2 keeps the window inside the Xvfb screen.
TEST(StudioWindowWin32, TheWindowTheFontAndTheStageFollowTheScale) {
  const test::ScopedVariable scale("KORRIMAND_SCALE", "1.2");
  test::ScratchDir scratch;
  const auto profiles = scratch.path() / "profiles";
  ASSERT_TRUE(init_starter_profiles(profiles, false));
  auto app = open_studio(scratch.path(), profiles);
  const auto png = scratch.path() / "studio.png";
  float font_size = 0;
  std::vector<CellOnScreen> cells;
  auto ran = test::capture_studio(app, png, [&](const StudioView& view) {
    font_size = ImGui::GetFontSize();
    cells = view.cells;
  });
  ASSERT_TRUE(ran) << ran.error().render();
  const auto captured = load_image(png);
  ASSERT_TRUE(captured) << captured.error().render();
  EXPECT_EQ(captured->height, 984);  // 820 at 96 DPI
  EXPECT_NEAR(font_size, 15.6F, 0.001F);
  ASSERT_FALSE(cells.empty());
  for (const auto& cell : cells) {
    const auto panel_width = static_cast<float>(tile_rect(4, 3, static_cast<int>(cell.slot.tile)).width);
    const float factor = (cell.max.x - cell.min.x) / panel_width;
    EXPECT_EQ(factor, std::floor(factor)) << "tile " << cell.slot.tile + 1;
    EXPECT_GE(factor, 1);
  }
}

}  // namespace
}  // namespace korrimand::studio
