// The stage through Studio's frame: faces at a whole-number magnification of the panel's pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "profile/grid.h"
#include "platform/gui_scale.h"
#include "profile/profiles_folder.h"
#include "studio/strip_preview.h"
#include "studio/display_scale.h"
#include "studio/gui_driver.h"
#include "studio/studio_fixture.h"
#include "studio/studio_window.h"
#include "support/scratch_dir.h"
#include "studio/stand_in_textures.h"

namespace korrimand::studio {
namespace {

// Pairs a window width with the whole factor the stage's tiles are expected to be drawn at in a
// window of that width.
struct StageSizeCase {
  float window_width;
  int magnification;
};

// Holds no state of its own; each instantiation runs the test once with one StageSizeCase.
class StageMagnification : public testing::TestWithParam<StageSizeCase> {};

// The stage's room at 1340 is 2.15 times the panel: the faces take 2, at whole pixels.
TEST_P(StageMagnification, TilesAreWholeMultiplesOfThePanelsPixels) {
  const auto& the_case = GetParam();
  test::ScratchDir scratch;
  const auto profiles = scratch.path() / "profiles";
  ASSERT_TRUE(save_profiles(profiles, {edits_test::profile_labelled_by_place("default", 1)}));
  auto app = open_studio(scratch.path(), profiles);
  auto view = make_studio_view(test::stand_in_textures());
  // Each frame the driver hands its events to studio_frame with this test's app and view, in a
  // window as wide as the case says and 1200 tall.
  test::GuiDriver driver([&](const platform::GuiEvents& events) { return studio_frame(app, view, events); },
                         ImVec2(the_case.window_width, 1200));
  // The cells and strip rectangle are read only after these frames, so they come from a frame that
  // has already been laid out.
  driver.run_frames(3);

  // Twelve cells, one for each tile of the 4 by 3 grid that tile_rect is asked about below.
  ASSERT_EQ(view.cells.size(), 12u);
  const auto factor = static_cast<float>(the_case.magnification);
  for (const auto& cell : view.cells) {
    // tile_rect gives the tile's size in the panel's own pixels, so multiplying by the factor
    // gives the size on screen: a tile w wide at factor 2 must span exactly 2w.
    const auto rect = tile_rect(4, 3, static_cast<int>(cell.slot.tile));
    SCOPED_TRACE(testing::Message() << "tile " << cell.slot.tile + 1);
    EXPECT_EQ(cell.max.x - cell.min.x, static_cast<float>(rect.width) * factor);
    EXPECT_EQ(cell.max.y - cell.min.y, static_cast<float>(rect.height) * factor);
    // A corner equal to its own floor sits on a whole pixel, so no tile edge is drawn between two
    // pixels.
    EXPECT_EQ(cell.min.x, std::floor(cell.min.x));
    EXPECT_EQ(cell.min.y, std::floor(cell.min.y));
  }
  // The strip is only checked after its rectangle is known to exist.
  ASSERT_TRUE(view.strip_rect);
  const auto& [strip_min, strip_max] = *view.strip_rect;
  // The strip is scaled by the same factor as the tiles, so it lines up with them at any window
  // width.
  EXPECT_EQ(strip_max.x - strip_min.x, static_cast<float>(strip_width) * factor);
  EXPECT_EQ(strip_min.x, std::floor(strip_min.x));
  EXPECT_EQ(strip_min.y, std::floor(strip_min.y));
}

// The stage's room is the window less the rail (240), the inspector (360 with its splitter's 6),
// the scrollbar and the margins: 1340 leaves 2.15 panels, 1500 2.65, 1800 3.6.
INSTANTIATE_TEST_SUITE_P(WindowWidths, StageMagnification,
                         testing::Values(StageSizeCase{940, 1}, StageSizeCase{1340, 2}, StageSizeCase{1500, 2},
                                         StageSizeCase{1800, 3}));

// Studio at a display scale, with its fonts and style made as the window makes them, in a window
// sized as the window opens at that scale.
struct ScaledStudio {
  float scale;
  test::ScratchDir scratch;
  StudioApp app;
  StudioView view;
  // Held in an optional so it can be built once app and view are ready, and reset to drop it
  // before another studio starts.
  std::optional<test::GuiDriver> driver;

  explicit ScaledStudio(float at) : scale(at) {
    const auto profiles = scratch.path() / "profiles";
    EXPECT_TRUE(save_profiles(profiles, {edits_test::profile_labelled_by_place("default", 1)}));
    app = open_studio(scratch.path(), profiles);
    view = make_studio_view(test::stand_in_textures());
    // The window is 1340 by 820 times the scale, so a scale of 1.5 opens it at the size
    // platform::scaled_pixels gives for 1340 and 820.
    const ImVec2 window(static_cast<float>(platform::scaled_pixels(1340, at)), static_cast<float>(platform::scaled_pixels(820, at)));
    // The frame callback reaches app and view through this, so the object must stay where it was
    // built while its driver runs; the third argument makes the fonts and style at the scale.
    driver.emplace([this](const platform::GuiEvents& events) { return studio_frame(app, view, events); }, window,
                   [at] { setup_studio_style(at); });
    driver->run_frames(3);
  }
  // Measures the labelled item from the driver's last frame; a missing label fails an expectation
  // and gives a zero size.
  [[nodiscard]] ImVec2 size_of(std::string_view label) const {
    const auto item = driver->item(label);
    EXPECT_TRUE(item) << label;
    return item ? ImVec2(item->max.x - item->min.x, item->max.y - item->min.y) : ImVec2();
  }
  // The one factor every tile is drawn at, or 0 when a tile is not a whole multiple of its pixels.
  [[nodiscard]] float magnification() const {
    float factor = 0;
    for (const auto& cell : view.cells) {
      const auto rect = tile_rect(4, 3, static_cast<int>(cell.slot.tile));
      const float across = (cell.max.x - cell.min.x) / static_cast<float>(rect.width);
      const float down = (cell.max.y - cell.min.y) / static_cast<float>(rect.height);
      if (across != std::floor(across) || down != across || (factor != 0 && across != factor)) return 0;
      if (cell.min.x != std::floor(cell.min.x) || cell.min.y != std::floor(cell.min.y)) return 0;
      factor = across;
    }
    return factor;
  }
};

TEST(StudioAtADisplayScale, AtOneAndAHalfTheFontAndTheLayoutGrowAndTheStageStaysWhole) {
  ScaledStudio plain(1);
  // ImGui::GetFontSize reads ImGui's current context, so this is taken while the plain studio's
  // driver is the one running.
  const float plain_font = ImGui::GetFontSize();
  const auto plain_save = plain.size_of("Save");
  const auto plain_add = plain.size_of("+ profile");
  ASSERT_EQ(plain.view.cells.size(), 12u);
  EXPECT_EQ(plain.magnification(), 2);
  plain.driver.reset();

  ScaledStudio larger(1.5F);
  EXPECT_EQ(plain_font, 13);
  // The plain font of 13 times the scale of 1.5 gives 19.5.
  EXPECT_EQ(ImGui::GetFontSize(), 19.5F);
  const auto save = larger.size_of("Save");
  const auto add = larger.size_of("+ profile");
  EXPECT_NEAR(save.x / plain_save.x, 1.5, 0.08);
  EXPECT_NEAR(save.y / plain_save.y, 1.5, 0.08);
  EXPECT_NEAR(add.x / plain_add.x, 1.5, 0.08);
  ASSERT_EQ(larger.view.cells.size(), 12u);
  // The same 1340-wide layout gets factor 2 at scale 1 and 3 at scale 1.5, because the window
  // itself grows with the scale.
  EXPECT_EQ(larger.magnification(), 3);
}

TEST(StageMagnificationChoice, TheLargestWholeFactorThatFitsWithinItsBounds) {
  struct Case {
    float room;
    float ui_scale;
    int expected;
  };
  // Room 319 stays at 1 and 640 reaches 2. Room 100 still gives 1, even at scale 0.5. Room 2000
  // gives 3, 4 and 6 at scales 1, 1.5 and 2, so the ceiling rises with the scale.
  for (const auto& [room, ui_scale, expected] : {Case{100, 1, 1}, Case{319, 1, 1}, Case{640, 1, 2}, Case{959, 1, 2},
                                                 Case{2000, 1, 3}, Case{2000, 1.5F, 4}, Case{2000, 2, 6},
                                                 Case{700, 1.5F, 2}, Case{100, 0.5F, 1}}) {
    EXPECT_EQ(stage_magnification(room, ui_scale), expected) << room << " at " << ui_scale;
  }
}

}  // namespace
}  // namespace korrimand::studio
