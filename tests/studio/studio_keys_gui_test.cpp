// Studio's frame under the keyboard and a resting pointer, styled as the window styles it (so
// ImGui's keyboard navigation is on): keys on the selected tile, keys in a field, keys in dialogs,
// and hover texts that wait before they open and keep clear of what is edited.

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <chrono>

#include "profile/profiles_folder.h"
#include "studio/gui_driver.h"
#include "studio/studio_fixture.h"
#include "studio/studio_start.h"
#include "studio/studio_window.h"
#include "support/scratch_dir.h"

namespace korrimand::studio {
namespace {

using test::GuiDriver;

// The window's style is applied in the driver's setup, so ImGui's keyboard navigation is active.
// The texture maker returns a non-null pointer into the fixture and frees nothing.
class StudioKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(save_profiles(profiles(), {edits_test::profile_labelled_by_place("default", 2)}));
    app_ = open_studio(scratch_.path(), profiles());
    // Stand-in textures: never drawn.
    view_ = make_studio_view(TextureMaker{[this](int, int, std::span<const std::uint8_t>) -> void* { return &view_; },
                                          [](void*) {}});
    driver_.emplace([this](const platform::GuiEvents& events) { return studio_frame(app_, view_, events); },
                    ImVec2(1340, 1600), [] { setup_studio_style(1); });
    driver_->run_frames(2);
  }
  std::filesystem::path profiles() const { return scratch_.path() / "profiles"; }
  GuiDriver& gui() { return *driver_; }
  const TileSpec& tile(std::size_t page, std::size_t index) const { return app_.profiles[0].pages[page][index]; }
  std::string status() const { return app_.status.text; }
  // The selected cell holds the keyboard's focus, and the focus shows.
  testing::AssertionResult focus_on_selection() const {
    const auto& context = *driver_->context();
    for (const auto& cell : view_.cells) {
      if (cell.slot != TileSlot{app_.selection.page, app_.selection.tile}) continue;
      if (context.NavId != cell.id) return testing::AssertionFailure() << "the focus is elsewhere";
      if (context.NavDisableHighlight) return testing::AssertionFailure() << "the focus is hidden";
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the selected cell was not drawn";
  }

  test::ScratchDir scratch_;
  StudioApp app_;
  StudioView view_;
  std::optional<GuiDriver> driver_;
};

// Arrows stop at the grid's edges instead of wrapping. Starting from index 5, the steps run: Right
// to 6 and 7; Right at the last column stays at 7; Down to 11; Down on the bottom row stays; Left
// to 10; Up to 6 and 2; Up on the top row stays; Left to 1 and 0; Left stays at 0; Down to 4.
TEST_F(StudioKeys, ArrowsMoveTheSelectionWithinItsPage) {
  struct Step {
    const char* key;
    std::size_t tile;  // from 0; the 4x3 grid's tile 6 is row 2, column 2
  };
  constexpr Step steps[] = {{"Right", 6}, {"Right", 7},  {"Right", 7}, {"Down", 11}, {"Down", 11}, {"Left", 10},
                            {"Up", 6},    {"Up", 2},     {"Up", 2},    {"Left", 1},  {"Left", 0},  {"Left", 0},
                            {"Down", 4}};
  // Clicking "page 1 tile 6" selects tile index 5.
  ASSERT_TRUE(gui().click_item("page 1 tile 6"));
  for (const auto& step : steps) {
    gui().press(step.key);
    EXPECT_EQ(app_.selection, (Selection{0, 0, step.tile})) << "after " << step.key << " to tile " << step.tile + 1;
    EXPECT_TRUE(focus_on_selection()) << "after " << step.key;
  }
  EXPECT_TRUE(app_.undo_stack.empty()) << "moving the selection edits nothing";
}

TEST_F(StudioKeys, DeleteClearsTheSelectedTileAndCtrlZBringsItBack) {
  ASSERT_TRUE(gui().click_item("page 1 tile 3"));
  gui().press("Delete");
  EXPECT_EQ(tile(0, 2).label, "");
  EXPECT_EQ(status(), "cleared tile 3");
  // A second Delete on the now empty tile adds no undo step.
  gui().press("Delete");
  EXPECT_EQ(app_.undo_stack.size(), 1u) << "an empty tile has nothing to clear";
  gui().press("Ctrl+Z");
  EXPECT_EQ(tile(0, 2).label, "P1T3");
  EXPECT_EQ(status(), "undid: cleared tile 3");
}

TEST_F(StudioKeys, CtrlCAndCtrlVCopyATileAndCtrlXCutsIt) {
  ASSERT_TRUE(gui().click_item("page 1 tile 2"));
  // Copying adds no undo step. Pasting the copy leaves the source tile as it was.
  gui().press("Ctrl+C");
  EXPECT_EQ(status(), "copied tile 2 - right-click another tile to paste");
  ASSERT_TRUE(gui().click_item("page 1 tile 6"));
  gui().press("Ctrl+V");
  EXPECT_EQ(tile(0, 5).label, "P1T2");
  EXPECT_EQ(tile(0, 1).label, "P1T2") << "a copy leaves the source";
  EXPECT_EQ(status(), "pasted into tile 6");

  ASSERT_TRUE(gui().click_item("page 1 tile 9"));
  gui().press("Ctrl+X");
  EXPECT_EQ(tile(0, 8).label, "");
  EXPECT_EQ(status(), "cut tile 9");
  ASSERT_TRUE(gui().click_item("page 2 tile 1"));
  gui().press("Ctrl+V");
  EXPECT_EQ(tile(1, 0).label, "P1T9");
  // The three undo steps are the first paste, the cut and the second paste, so the cut is entry 1.
  ASSERT_EQ(app_.undo_stack.size(), 3u) << "paste, cut and paste are a step each";
  EXPECT_EQ(app_.undo_stack[1].label, "cut tile 9");
}

TEST_F(StudioKeys, KeysInATextFieldStayInTheFieldAndOnTheTileActOnIt) {
  ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  // Label edits reach the document while the field is still being typed in. Delete at the end of
  // the text removes nothing, and "x" is appended.
  ASSERT_TRUE(gui().click_item("Label"));
  gui().press("End");
  gui().press("Delete");
  gui().type("x");
  gui().press("Left");
  gui().press("Ctrl+X");
  gui().press("Ctrl+V");
  EXPECT_EQ(tile(0, 0).label, "P1T1x");
  EXPECT_EQ(app_.selection, (Selection{0, 0, 0})) << "the arrow moved the field's cursor";
  // The tile clipboard stays empty, so Ctrl+X and Ctrl+V were handled by the text field and not as
  // tile commands.
  EXPECT_FALSE(app_.clipboard);

  // Enter leaves the field, yet the keyboard's focus stays on it.
  gui().press("Enter");
  // After Enter the focus stays on the field, so Delete and Right still do not reach the tile: its
  // label and the selection stay unchanged.
  gui().press("Delete");
  gui().press("Right");
  EXPECT_EQ(tile(0, 0).label, "P1T1x");
  EXPECT_EQ(app_.selection, (Selection{0, 0, 0}));
  // Every undo step that was recorded belongs to the label edit. The loop passes if none was
  // recorded.
  for (const auto& step : app_.undo_stack) EXPECT_EQ(step.label, "edited tile 1");

  // Back on the tile, the same keys act on it.
  ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  // Once the click puts the keyboard back on the tile, Delete clears the tile and Right moves the
  // selection to index 1.
  gui().press("Delete");
  EXPECT_EQ(tile(0, 0).label, "");
  gui().press("Right");
  EXPECT_EQ(app_.selection, (Selection{0, 0, 1}));
}

TEST_F(StudioKeys, EscapeAndEnterAnswerTheStagesDialogs) {
  // Page 2 holds labelled tiles, so deleting it asks first. Escape answers "Keep it", and Enter
  // confirms the deletion.
  ASSERT_TRUE(gui().click_item("delete page 2"));
  ASSERT_TRUE(gui().item("Keep it"));
  gui().press("Escape");
  EXPECT_FALSE(gui().item("Keep it")) << "Escape keeps the page";
  EXPECT_EQ(app_.profiles[0].pages.size(), 2u);

  ASSERT_TRUE(gui().click_item("delete page 2"));
  gui().press("Enter");
  EXPECT_FALSE(gui().item("Delete page"));
  EXPECT_EQ(status(), "deleted page 2 of 2");

  gui().request_close();
  gui().run_frames(2);
  ASSERT_TRUE(gui().item("Keep editing"));
  // In the close dialog, Escape keeps editing, and Enter saves and closes. The single remaining
  // page is what ends up on disk.
  gui().press("Escape");
  EXPECT_FALSE(gui().item("Keep editing"));
  EXPECT_FALSE(gui().last_answer().close);

  gui().request_close();
  gui().run_frames(2);
  gui().press("Enter");
  EXPECT_TRUE(gui().last_answer().close) << "Enter saves and closes";
  EXPECT_EQ(load_profiles(profiles())->at(0).pages.size(), 1u);
}

bool overlap(const ProbedItem& one, const ProbedItem& other) {
  // The comparisons are strict, so two rectangles that only share an edge do not count as
  // overlapping.
  return one.min.x < other.max.x && other.min.x < one.max.x && one.min.y < other.max.y && other.min.y < one.max.y;
}

TEST_F(StudioKeys, ATilesHoverWaitsAndOpensBelowTheTileClearOfTheInspector) {
  ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  // The pointer rests away from every tile for 40 frames, so no hover is already under way when it
  // moves onto tile 4.
  gui().move_to(ImVec2(0, 0));
  gui().run_frames(40);
  const auto cell = gui().item("page 1 tile 4");
  const auto label = gui().item("Label");
  ASSERT_TRUE(cell && label);

  gui().move_to(cell->centre());
  EXPECT_FALSE(gui().item("hover text")) << "not on the first frame of resting";
  // While the hover text is not yet open, the frame asks to be drawn again within 401 ms.
  EXPECT_LE(gui().last_answer().redraw_after, std::chrono::milliseconds(401)) << "the frame comes back when it is due";
  gui().run_frames(10);
  EXPECT_FALSE(gui().item("hover text"));
  gui().run_frames(30);
  const auto hover = gui().item("hover text");
  ASSERT_TRUE(hover) << "open after the delay";
  // The hover text opens below the tile and ends left of the Label field, so it does not cover the
  // inspector.
  EXPECT_GE(hover->min.y, cell->max.y) << "below the tile";
  EXPECT_LE(hover->max.x, label->min.x) << "not over the inspector";
}

TEST_F(StudioKeys, AFieldsHoverOpensAboveItSoItsRefusalStaysReadable) {
  ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  ASSERT_TRUE(gui().click_item("Colour"));
  gui().press("Ctrl+A");
  // The typed value is refused, and the refusal is drawn next to the field. The pointer is still
  // resting where the click put it, so after 40 frames the field's hover text is open.
  gui().type("#12345");
  gui().run_frames(40);
  const auto field = gui().item("Colour");
  const auto refusal = gui().item("Colour refused");
  ASSERT_TRUE(field && refusal);
  const auto hover = gui().item("hover text");
  ASSERT_TRUE(hover) << "the pointer rested on the field";
  // The hover text ends at or above the field's top edge and does not cover the refusal.
  EXPECT_LE(hover->max.y, field->min.y);
  EXPECT_FALSE(overlap(*hover, *refusal));
}

}  // namespace
}  // namespace korrimand::studio
