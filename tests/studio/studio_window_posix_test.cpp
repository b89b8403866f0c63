// Studio in a real window on an Xvfb of the test's own, with Mesa's software OpenGL: the starter
// profiles on the stage and the "Unsaved changes" dialog, captured and compared with golden
// pictures (a small tolerance for differences between OpenGL builds).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "picture/image.h"
#include "platform/files.h"
#include "profile/grid.h"
#include "profile/starters.h"
#include "studio/stage_edits.h"
#include "studio/studio_start.h"
#include "studio/studio_capture.h"
#include "studio/studio_golden.h"
#include "studio/studio_window.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/whole_file.h"
#include "support/x_display_posix.h"

namespace korrimand::studio {
namespace {

// Each test gets a fresh scratch folder with starter profiles and an Xvfb screen of its own; SetUp
// skips the test when Xvfb is missing and fails it when the screen comes up without a name.
class StudioWindowPosix : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    screen_ = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(screen_->name().empty()) << "Xvfb did not start";
    // DISPLAY is pointed at the new screen before any test opens Studio, so the window lands on
    // this Xvfb and not on whatever display the test run inherited.
    display_ = std::make_unique<test::ScopedVariable>("DISPLAY", screen_->name());
    // The starter profiles are written into the scratch folder, so every test starts from the same
    // set; the backdrop call's result is discarded.
    ASSERT_TRUE(init_starter_profiles(profiles(), false));
    (void)restore_sample_backdrop(profiles());
  }
  std::filesystem::path profiles() const { return scratch_.path() / "profiles"; }

  // Studio on the profiles folder, prepared by `before`, captured to `png`.
  void capture(const std::filesystem::path& png, const std::function<void(StudioApp&)>& before,
               const std::function<void(const StudioView&)>& pointer = {}) {
    // `before` runs on the opened app, so its edits replace what was loaded from disk; `pointer`
    // goes to capture_studio with the window's view, and a failed capture carries an error whose
    // render() names the problem.
    auto app = open_studio(scratch_.path(), profiles());
    before(app);
    auto ran = test::capture_studio(app, png, pointer);
    ASSERT_TRUE(ran) << ran.error().render();
  }

  // Members are destroyed in reverse order: display_ goes first, then the screen, and the scratch
  // folder last.
  test::ScratchDir scratch_;
  std::unique_ptr<test::VirtualDisplay> screen_;
  std::unique_ptr<test::ScopedVariable> display_;
};

TEST_F(StudioWindowPosix, TheStarterProfilesOnTheStage) {
  const auto png = scratch_.path() / "starters.png";
  // A fixed status text, so the status bar shows "ready" in the picture compared with the golden.
  capture(png, [](StudioApp& app) { app.status = StatusMessage{StatusKind::info, "ready", Clock::now()}; });
  EXPECT_TRUE(test::matches_studio_golden(png, "starters"));
}

// Each of the panel's pixels a sharp square of the screen's: the faces drawn at a whole
// magnification (2 in this window) and sampled nearest, never smoothed.
TEST_F(StudioWindowPosix, TheStageShowsThePanelsOwnPixels) {
  const auto png = scratch_.path() / "crisp-stage.png";  // the starters golden is the crisp stage
  std::vector<CellOnScreen> cells;
  capture(png, [](StudioApp& app) { app.status = StatusMessage{StatusKind::info, "ready", Clock::now()}; },
          [&](const StudioView& view) { cells = view.cells; });
  EXPECT_TRUE(test::matches_studio_golden(png, "starters"));

  auto bytes = platform::read_file(png, test::whole_file);
  ASSERT_TRUE(bytes);
  const auto picture = decode_image(*bytes);
  ASSERT_TRUE(picture);
  ASSERT_FALSE(cells.empty());
  // Reads one pixel's RGB from the RGBA buffer, row-major at 4 bytes a pixel: in a picture 2010
  // wide, (3, 1) starts at (2010 + 3) * 4 = 8052.
  const auto pixel = [&](int x, int y) {
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width) + static_cast<std::size_t>(x)) * 4;
    return std::array{picture->rgba[at], picture->rgba[at + 1], picture->rgba[at + 2]};
  };
  const auto& face = cells.front();  // a starter tile with a label and a picture
  std::size_t blocks = 0;
  std::size_t uneven = 0;
  // Steps of 2 across the face, 4 pixels in from each edge so the borders do not count; the bounds
  // keep each whole 2x2 block inside that inset, so a face 160 pixels wide gives 76 blocks a row.
  for (int y = static_cast<int>(face.min.y) + 4; y + 1 < static_cast<int>(face.max.y) - 4; y += 2) {
    for (int x = static_cast<int>(face.min.x) + 4; x + 1 < static_cast<int>(face.max.x) - 4; x += 2) {
      ++blocks;
      const auto first = pixel(x, y);
      if (pixel(x + 1, y) != first || pixel(x, y + 1) != first || pixel(x + 1, y + 1) != first) ++uneven;
    }
  }
  // The block count keeps a tiny or empty face from passing the uneven check with nothing to
  // compare.
  EXPECT_GT(blocks, 1000u);
  EXPECT_EQ(uneven, 0u) << "of " << blocks << " blocks of 2x2 screen pixels";
}

// The desktop at 150 % as xrdb leaves it (Xft.dpi in the root window's resources): Studio opens
// one and a half times as large, its font too, and the stage stays at whole magnifications.
TEST_F(StudioWindowPosix, OpensLargerOnADesktopAt144Dpi) {
  // The override is removed for this test, so the scale has to come from the root window's
  // Xft.dpi.
  const test::ScopedVariable no_override("KORRIMAND_SCALE", std::nullopt);
  // A second X connection to the same screen writes RESOURCE_MANAGER on the root window and
  // settles before capture opens Studio.
  test::FakeWindowManager resources;
  ASSERT_TRUE(resources.connect(screen_->name()));
  resources.set_text(resources.root, "RESOURCE_MANAGER", XCB_ATOM_STRING, "Xft.dpi:\t144\n");
  resources.settle();

  const auto png = scratch_.path() / "scaled.png";
  float font_size = 0;
  std::vector<CellOnScreen> cells;
  capture(png, [](StudioApp&) {}, [&](const StudioView& view) {
    font_size = ImGui::GetFontSize();
    cells = view.cells;
  });
  auto bytes = platform::read_file(png, test::whole_file);
  ASSERT_TRUE(bytes);
  const auto picture = decode_image(*bytes);
  ASSERT_TRUE(picture);
  // At 1.5 times, 2010 by 1230 is 1340 by 820 scaled, and the font size 19.5 is 13 scaled.
  EXPECT_EQ(picture->width, 2010);
  EXPECT_EQ(picture->height, 1230);
  EXPECT_EQ(font_size, 19.5F);
  ASSERT_FALSE(cells.empty());
  for (const auto& cell : cells) {
    const auto width = cell.max.x - cell.min.x;
    // At this scale every cell is exactly 3 times the panel width tile_rect gives for its tile, a
    // whole magnification.
    EXPECT_EQ(width, 3 * static_cast<float>(tile_rect(4, 3, static_cast<int>(cell.slot.tile)).width));
  }
}

TEST_F(StudioWindowPosix, ATileDragInProgress) {
  const auto png = scratch_.path() / "drag.png";
  // Tile 1 held over tile 7: the target lit green, "move" beside the pointer, and the hover text.
  capture(
      png, [](StudioApp& app) { start_tile_drag(app, TileSlot{0, 0}); },
      [](const StudioView& view) {
        // The left button is held and the pointer put at the centre of slot {0, 6}, tile 7
        // counting from 1: a cell from x 100 to x 260 puts it at x 180.
        auto& io = ImGui::GetIO();
        io.MouseDown[ImGuiMouseButton_Left] = true;
        for (const auto& cell : view.cells) {
          if (cell.slot == TileSlot{0, 6}) io.MousePos = ImVec2((cell.min.x + cell.max.x) / 2, (cell.min.y + cell.max.y) / 2);
        }
      });
  EXPECT_TRUE(test::matches_studio_golden(png, "tile-drag"));
}

TEST_F(StudioWindowPosix, TheUnsavedChangesDialog) {
  const auto png = scratch_.path() / "unsaved.png";
  capture(png, [](StudioApp& app) {
    // A page is added so there is a real change behind the flags; unsaved and unsaved_dialog
    // together bring the dialog up in the capture.
    app.profiles[0].pages.emplace_back(12);
    app.unsaved = true;
    app.unsaved_dialog = true;
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "unsaved-changes"));
}

TEST_F(StudioWindowPosix, ATileTheDeckWouldRefuseIsMarked) {
  const auto png = scratch_.path() / "marked-tile.png";
  // Page 2 gone: MORE > still jumps to it, so the stage marks it and the inspector says why.
  capture(png, [](StudioApp& app) {
    // The last page is dropped; the selection, with the tile inspector open, is the twelfth tile
    // of the first page, whose jump now has no target.
    app.profiles[0].pages.pop_back();
    app.selection = Selection{0, 0, 11};
    app.inspector = InspectorView::tile;
    app.status = StatusMessage{StatusKind::info, "ready", Clock::now()};
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "marked-tile"));
}

TEST_F(StudioWindowPosix, TheKeyboardFocusOnATile) {
  const auto png = scratch_.path() / "keyboard-focus.png";
  // Tile 1 selected, then the right arrow: tile 2 is selected and ringed as the keyboard's place.
  int frame = 0;
  capture(
      png,
      [](StudioApp& app) {
        app.selection = Selection{0, 0, 0};
        app.status = StatusMessage{StatusKind::info, "ready", Clock::now()};
      },
      [&frame](const StudioView&) {
        // frame counts the callback's calls: the right arrow is down only on the second call and
        // up on every other, which gives a single press.
        ImGui::GetIO().KeysDown[ImGui::GetKeyIndex(ImGuiKey_RightArrow)] = ++frame == 2;
      });
  EXPECT_TRUE(test::matches_studio_golden(png, "keyboard-focus"));
}

}  // namespace
}  // namespace korrimand::studio

namespace korrimand::studio {
namespace {

// The inspector as the window draws it: tiles with each sort of editor, and a profile.
TileSpec& first_tile(StudioApp& app) {
  // Selects the first tile of the first page of the first profile with the tile inspector open,
  // and returns that same tile so a test can rewrite it in place.
  app.selection = Selection{0, 0, 0};
  app.inspector = InspectorView::tile;
  app.status = StatusMessage{StatusKind::info, "ready", Clock::now()};
  return app.profiles[0].pages[0][0];
}

TEST_F(StudioWindowPosix, TheInspectorOnAKeyTileThatRepeats) {
  const auto png = scratch_.path() / "inspector-key.png";
  capture(png, [](StudioApp& app) {
    auto& tile = first_tile(app);
    // Each inspector test starts from a default TileSpec, so only the fields set below differ from
    // the defaults.
    tile = TileSpec{};
    tile.label = "Caf\xc3\xa9";
    tile.tap = ActionSpec{.type = ActionType::key, .chord = "ctrl+shift+t"};
    tile.hold = ActionSpec{.type = ActionType::repeat, .every = 100};
    // A refused "Colour" entry holds the rejected text and its message; refused_for is set with it
    // so the golden shows the refusal beside the field.
    app.inspector_state.refused["Colour"] = RefusedText{"#12345", "#12345 not a colour: colour #12345 must be #rgb or #rrggbb"};
    app.inspector_state.refused_for = "false 0 0 0";
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "inspector-key"));
}

TEST_F(StudioWindowPosix, TheInspectorOnAMacroAndASwitch) {
  const auto png = scratch_.path() / "inspector-macro.png";
  capture(png, [](StudioApp& app) {
    auto& tile = first_tile(app);
    tile = TileSpec{};
    tile.label = "Paste";
    tile.bg = "#0d7a63";
    tile.tap = ActionSpec{.type = ActionType::sequence};
    tile.tap.steps = {ActionSpec{.type = ActionType::key, .chord = "ctrl+c"}, ActionSpec{.type = ActionType::delay, .ms = 120},
                      ActionSpec{.type = ActionType::text, .text = "done"}};
    tile.hold = ActionSpec{.type = ActionType::toggle, .state = "toggle.mute"};
    tile.hold.on.edit() = ActionSpec{.type = ActionType::media, .name = "mute"};
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "inspector-macro"));
}

TEST_F(StudioWindowPosix, TheInspectorOnAnAlternate) {
  const auto png = scratch_.path() / "inspector-alternate.png";
  capture(png, [](StudioApp& app) {
    auto& tile = first_tile(app);
    tile = TileSpec{};
    tile.label = "Lights";
    tile.tap = ActionSpec{.type = ActionType::http, .url = "https://lamp.local/on", .method = "POST"};
    // An alternate that applies between 18:00 and 23:00, labelled "Dim" and with its own tap,
    // appended to the tile's `when` list.
    Variant evening{Cond{.type = CondType::time_between, .from = "18:00", .to = "23:00"}, std::string("Dim"), {}, {}};
    evening.tap = ActionSpec{.type = ActionType::http, .url = "https://lamp.local/dim", .method = "POST"};
    tile.when.push_back(evening);
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "inspector-alternate"));
}

TEST_F(StudioWindowPosix, TheInspectorOnATimerAndAnUninstalledCapability) {
  const auto png = scratch_.path() / "inspector-timer.png";
  capture(png, [](StudioApp& app) {
    auto& tile = first_tile(app);
    tile = TileSpec{};
    tile.label = "Tea";
    tile.live = LiveFace{LiveKind::timer, {}};
    tile.tap = ActionSpec{.type = ActionType::timer, .name = "tea", .action = "start_stop", .secs = 240};
    tile.hold = ActionSpec{.type = ActionType::extension, .action = "acme.kettle.boil"};
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "inspector-timer"));
}

// The kinds and live faces the tests above leave out: with them, every action kind and every live
// face is drawn once.
struct TileKindCase {
  // The golden's name, which also names the capture file and, with '-' turned into '_', the test
  // instance.
  const char* golden;
  std::optional<LiveFace> live;
  ActionSpec tap;
  ActionSpec hold;
};

class InspectorTileKinds : public StudioWindowPosix, public testing::WithParamInterface<TileKindCase> {};

TEST_P(InspectorTileKinds, TheInspectorOnATileOfThisKind) {
  const auto& the_case = GetParam();
  const auto png = scratch_.path() / fmt::format("{}.png", the_case.golden);
  capture(png, [&](StudioApp& app) {
    auto& tile = first_tile(app);
    tile = TileSpec{};
    tile.label = "Kind";
    // live is copied as given, so a case with nullopt shows a tile with no live face.
    tile.live = the_case.live;
    tile.tap = the_case.tap;
    tile.hold = the_case.hold;
  });
  EXPECT_TRUE(test::matches_studio_golden(png, the_case.golden));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, InspectorTileKinds,
    testing::Values(
        TileKindCase{"inspector-launch", std::nullopt,
                     ActionSpec{.type = ActionType::launch, .path = "notepad.exe", .args = "todo.txt"},
                     ActionSpec{.type = ActionType::shell, .command = "shutdown /s /t 60"}},
        TileKindCase{"inspector-url", LiveFace{LiveKind::disk, {}},
                     ActionSpec{.type = ActionType::url, .url = "https://example.com/board"},
                     ActionSpec{.type = ActionType::goto_page, .page = 1}},
        TileKindCase{"inspector-pin", LiveFace{LiveKind::media, {}},
                     ActionSpec{.type = ActionType::goto_profile, .profile = 1},
                     ActionSpec{.type = ActionType::pin_toggle}},
        TileKindCase{"inspector-join", LiveFace{LiveKind::meeting, {}}, ActionSpec{.type = ActionType::join_meeting},
                     ActionSpec{}},
        TileKindCase{"inspector-oracle", LiveFace{LiveKind::oracle, {}}, ActionSpec{.type = ActionType::oracle},
                     ActionSpec{}},
        TileKindCase{"inspector-widget", LiveFace{LiveKind::widget, "acme.cpu"}, ActionSpec{}, ActionSpec{}}),
    [](const auto& case_info) {
      // Gtest instance names accept only letters, digits and underscores, so "inspector-launch"
      // becomes "inspector_launch".
      auto name = std::string(case_info.param.golden);
      std::ranges::replace(name, '-', '_');
      return name;
    });

TEST_F(StudioWindowPosix, TheInspectorOnAProfile) {
  const auto png = scratch_.path() / "inspector-profile.png";
  capture(png, [](StudioApp& app) {
    // Called for the selection and status it sets; the tile itself is left unchanged and the
    // inspector is then switched to the profile.
    first_tile(app);
    app.inspector = InspectorView::profile;
    app.profiles[0].match = {"code", "firefox"};
    app.profiles[0].screen = ScreenSpec{"#0b1a14", std::string(sample_backdrop_name), 40};
  });
  EXPECT_TRUE(test::matches_studio_golden(png, "inspector-profile"));
}

}  // namespace
}  // namespace korrimand::studio
