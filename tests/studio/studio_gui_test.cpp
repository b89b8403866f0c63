// Studio's real frame driven by injected input: widgets found by their labels, results read from
// the document, the files and the status line.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "picture/image.h"
#include "profile/profiles_folder.h"
#include "studio/session.h"
#include "studio/studio_start.h"
#include "studio/studio_fixture.h"
#include "studio/studio_window.h"
#include "support/scratch_dir.h"
#include "studio/gui_driver.h"

namespace korrimand::studio {
namespace {

using test::GuiDriver;
using test::ScratchDir;

// Stand-in textures: distinct handles, never drawn.
TextureMaker counting_textures(int& alive) {
  // Each create call bumps the shared counter and returns its new value as the handle, and each
  // destroy call lowers it, so `alive` tracks how many textures exist. The counter is captured by
  // reference and must outlive the returned maker.
  return TextureMaker{[&alive](int, int, std::span<const std::uint8_t>) -> void* {
                        ++alive;
                        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(alive));
                      },
                      [&alive](void*) { --alive; }};
}

// Each test starts from two saved profiles: "default" with two full pages and "code" with one
// page. Every tile is labelled "P{page}T{tile}", counted from 1, so a label shows where a tile
// first sat.
class StudioGui : public ::testing::Test {
 protected:
  // The order matters: the profiles must be on disk before `open_studio` reads them, and the
  // driver's frame lambda reads `app_` and `view_`, so both exist before the driver is made. Two
  // frames then run, so each test begins with the window already drawn.
  void SetUp() override {
    // An ASSERT here ends SetUp early, and GoogleTest then skips the test body.
    ASSERT_TRUE(save_profiles(profiles(), {edits_test::profile_labelled_by_place("default", 2), edits_test::profile_labelled_by_place("code", 1)}));
    // The scratch root is the data folder; no device.json is written into it.
    app_ = open_studio(scratch_.path(), profiles());
    // Textures that the view makes and frees are counted in `textures_`.
    view_ = make_studio_view(counting_textures(textures_));
    // Tall enough that both pages and "+ page" are on screen without scrolling.
    driver_.emplace([this](const platform::GuiEvents& events) { return studio_frame(app_, view_, events); },
                    ImVec2(1340, 1600));
    driver_->run_frames(2);
  }
  std::filesystem::path profiles() const { return scratch_.path() / "profiles"; }
  GuiDriver& gui() { return *driver_; }
  // Reads profile 0 ("default") only. Both indexes count from 0, whereas the widget labels count
  // from 1, so tile(0, 6) is "page 1 tile 7".
  const TileSpec& tile(std::size_t page, std::size_t index) const { return app_.profiles[0].pages[page][index]; }
  std::string status() const { return app_.status.text; }

  // Members are destroyed in reverse order. `driver_`, whose lambda reads `app_` and `view_`, goes
  // first. `view_` goes while `textures_`, which its destroy callback decrements, still exists.
  // `scratch_` goes last.
  ScratchDir scratch_;
  int textures_ = 0;
  StudioApp app_;
  StudioView view_;
  std::optional<GuiDriver> driver_;
};

// After a plain drag the two tiles trade places, and the selection follows the dragged tile.
// Selection{0, 0, 6} is profile 0, page index 0, tile index 6, which is "page 1 tile 7".
TEST_F(StudioGui, DraggingATileSwapsItAndCtrlDragCopiesIt) {
  ASSERT_TRUE(gui().drag_item("page 1 tile 3", "page 1 tile 7"));
  EXPECT_EQ(tile(0, 6).label, "P1T3");
  EXPECT_EQ(tile(0, 2).label, "P1T7");
  EXPECT_EQ(status(), "moved tile 3 to tile 7");
  EXPECT_EQ(app_.selection, (Selection{0, 0, 6}));

  // The `true` argument makes this the Ctrl-drag of the test's name, so the source tile keeps its
  // label.
  ASSERT_TRUE(gui().drag_item("page 1 tile 1", "page 2 tile 5", true));
  EXPECT_EQ(tile(1, 4).label, "P1T1");
  EXPECT_EQ(tile(0, 0).label, "P1T1");
  EXPECT_EQ(status(), "copied tile 1 from page 1 to tile 5");

  // Only the copy is undone, so the target gets back its own label, P2T5. The undo message is the
  // step's label with "undid: " in front.
  gui().press("Ctrl+Z");
  EXPECT_EQ(tile(1, 4).label, "P2T5");
  EXPECT_EQ(status(), "undid: copied tile 1 from page 1 to tile 5");

  // A move to another page brings the target's tile back to the source page.
  ASSERT_TRUE(gui().drag_item("page 1 tile 2", "page 2 tile 8"));
  // On a move across pages, the two tiles are swapped, and the selection moves to page index 1,
  // tile index 7.
  EXPECT_EQ(tile(1, 7).label, "P1T2");
  EXPECT_EQ(tile(0, 1).label, "P2T8");
  EXPECT_EQ(app_.selection, (Selection{0, 1, 7}));
}

TEST_F(StudioGui, DroppingAPictureOnATileStoresItBesideTheProfiles) {
  // A 2x2 RGBA picture takes 16 bytes. It is written outside the profiles folder, so the test can
  // check that dropping it copies the file next to the profiles.
  Image red{2, 2, std::vector<std::uint8_t>(16, 0xff)};
  const auto png = encode_png(red);
  ASSERT_TRUE(png);
  scratch_.write("elsewhere/red.png", *png);
  // The cell is found before the drop, because the drop is aimed at the cell's centre.
  const auto cell = gui().item("page 1 tile 2");
  ASSERT_TRUE(cell);
  gui().drop_files({scratch_.path() / "elsewhere" / "red.png"}, cell->centre());
  EXPECT_EQ(status(), "tile 2 <- red.png");
  // The tile's icon is stored by file name alone.
  EXPECT_EQ(tile(0, 1).icon, "red.png");
  EXPECT_TRUE(std::filesystem::exists(profiles() / "red.png"));

  scratch_.write("elsewhere/notes.txt", "not a picture");
  // A file that does not decode as a picture gives an error status, and the tile is left as it
  // was.
  gui().drop_files({scratch_.path() / "elsewhere" / "notes.txt"}, cell->centre());
  EXPECT_EQ(status(), "drop failed: notes.txt: not an image this renderer decodes");
  EXPECT_EQ(app_.status.kind, StatusKind::error);
}

TEST_F(StudioGui, TheTileMenuCutsAndPastes) {
  ASSERT_TRUE(gui().right_click_item("page 1 tile 1"));
  // Cut empties the source tile's label. Paste then writes the cut tile into tile index 3, the
  // fourth tile.
  ASSERT_TRUE(gui().click_item("Cut"));
  EXPECT_EQ(status(), "cut tile 1");
  EXPECT_EQ(tile(0, 0).label, "");
  ASSERT_TRUE(gui().right_click_item("page 1 tile 4"));
  ASSERT_TRUE(gui().click_item("Paste"));
  EXPECT_EQ(status(), "pasted into tile 4");
  EXPECT_EQ(tile(0, 3).label, "P1T1");
}

TEST_F(StudioGui, PagesAreAddedAndDeleted) {
  // "default" goes from two pages to three. Page 2 holds labelled tiles, so deleting it first
  // needs the "Delete page" confirmation. The new empty page then shifts from index 2 to index 1.
  ASSERT_TRUE(gui().click_item("+ page"));
  EXPECT_EQ(status(), "added page 3");
  EXPECT_EQ(app_.profiles[0].pages.size(), 3u);
  ASSERT_TRUE(gui().click_item("delete page 2"));
  ASSERT_TRUE(gui().click_item("Delete page"));
  EXPECT_EQ(status(), "deleted page 2 of 3");
  EXPECT_EQ(app_.profiles[0].pages[1][0].label, "") << "the new empty page moved up";

  ASSERT_TRUE(gui().click_item("profile code"));
  const auto only = gui().item("delete page 1");
  ASSERT_TRUE(only);
  // "code" has a single page, so its delete button is drawn disabled.
  EXPECT_FALSE(only->enabled) << "a profile keeps one page";
}

TEST_F(StudioGui, DeletingAPageThatHoldsTilesAsksAndMarksTheJumpsToIt) {
  // The last tile of page 1 gets a jump to page index 1 (page 2). This is written straight into
  // the document, so a frame runs before the stage shows it.
  auto& more = app_.profiles[0].pages[0][11];
  more.label = "MORE >";
  more.tap.type = ActionType::goto_page;
  more.tap.page = 1;
  gui().run_frames();
  EXPECT_FALSE(gui().item("problem on page 1 tile 12")) << "page 2 is still there";

  ASSERT_TRUE(gui().click_item("delete page 2"));
  ASSERT_TRUE(gui().item("Keep it")) << "a page of twelve tiles goes only when the user says so";
  // Choosing "Keep it" leaves both pages in place and records no undo step.
  ASSERT_TRUE(gui().click_item("Keep it"));
  EXPECT_EQ(app_.profiles[0].pages.size(), 2u);
  EXPECT_TRUE(app_.undo_stack.empty());

  ASSERT_TRUE(gui().click_item("delete page 2"));
  ASSERT_TRUE(gui().click_item("Delete page"));
  EXPECT_EQ(app_.profiles[0].pages.size(), 1u);
  EXPECT_EQ(status(), "deleted page 2 of 2");
  EXPECT_EQ(app_.undo_stack.size(), 1u);
  EXPECT_FALSE(gui().item("Delete page")) << "the dialog closed";

  // With page 2 gone, the profile has one page, so the jump on tile 12 points past its end. Only
  // that tile is marked.
  EXPECT_TRUE(gui().item("problem on page 1 tile 12")) << "the jump to the deleted page is marked before any sync";
  EXPECT_FALSE(gui().item("problem on page 1 tile 11"));
  ASSERT_TRUE(gui().click_item("page 1 tile 12"));
  EXPECT_TRUE(gui().item("tile problem: profile default has a tile pointing at page 2 of 1"));
  ASSERT_TRUE(gui().click_item("Save"));  // only the profile that lost its page is written
  EXPECT_EQ(status(), "saved 1 profile(s) - 1 tile(s) with a problem, marked on the stage; sync refuses them until "
                      "they are fixed");
  // A save that writes a profile with a marked tile finishes as a warning, not as ok.
  EXPECT_EQ(app_.status.kind, StatusKind::warning);

  gui().press("Ctrl+Z");
  EXPECT_EQ(app_.profiles[0].pages.size(), 2u) << "the deletion is one undo step";
  // Undo brings page 2 back, and the mark goes away with it.
  EXPECT_FALSE(gui().item("problem on page 1 tile 12"));

  // An empty page has nothing to lose.
  ASSERT_TRUE(gui().click_item("+ page"));
  // The page just added is empty, so it is deleted without the dialog.
  ASSERT_TRUE(gui().click_item("delete page 3"));
  EXPECT_FALSE(gui().item("Delete page"));
  EXPECT_EQ(status(), "deleted page 3 of 3");
}

// Selecting a profile opens the profile inspector. Typed text waits in `pending_edit`, and the
// profile's name changes only when the field loses the keyboard, which here happens through the
// click on a tile.
TEST_F(StudioGui, RenamingAProfileCommitsWhenTheFieldLosesTheKeyboard) {
  ASSERT_TRUE(gui().click_item("profile code"));
  EXPECT_EQ(app_.inspector, InspectorView::profile);
  ASSERT_TRUE(gui().click_item("Name"));
  gui().press("Ctrl+A");
  gui().type("editor");
  EXPECT_EQ(app_.profiles[1].name, "code") << "typing is kept aside";
  gui().press("Ctrl+Z");
  // While the field has the keyboard, Ctrl+Z undoes the field's own typing and leaves the studio's
  // undo stack untouched.
  EXPECT_TRUE(app_.undo_stack.empty()) << "Ctrl+Z in a field is the field's";
  ASSERT_TRUE(app_.pending_edit);
  EXPECT_NE(app_.pending_edit->text, "editor") << "the field undid its own typing";
  EXPECT_EQ(app_.profiles[1].name, "code");
  gui().press("Ctrl+A");
  gui().type("editor");
  ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  EXPECT_EQ(app_.profiles[1].name, "editor");
  EXPECT_EQ(status(), "renamed code to editor");

  gui().press("Ctrl+S");
  // The save writes only the renamed profile and removes the file of its old name.
  EXPECT_EQ(status(), "saved 1 profile(s), removed 1 renamed file(s)");
  EXPECT_TRUE(std::filesystem::exists(profile_file(profiles(), "editor")));
  EXPECT_FALSE(std::filesystem::exists(profile_file(profiles(), "code")));
}

TEST_F(StudioGui, ClosingWithUnsavedChangesAsksFirst) {
  ASSERT_TRUE(gui().click_item("+ page"));
  // The close request shows the unsaved-changes dialog, and the frame's answer keeps the window
  // open until the dialog is answered.
  gui().request_close();
  gui().run_frames(2);
  EXPECT_FALSE(gui().last_answer().close);
  ASSERT_TRUE(gui().click_item("Keep editing"));
  EXPECT_FALSE(gui().last_answer().close);
  EXPECT_FALSE(gui().item("Keep editing")) << "the dialog is gone";

  gui().request_close();
  gui().run_frames(2);
  ASSERT_TRUE(gui().click_item("Save and close"));
  EXPECT_TRUE(gui().last_answer().close);
  // "Save and close" wrote the added page, so the first loaded profile has three pages on disk.
  EXPECT_EQ(load_profiles(profiles())->at(0).pages.size(), 3u);
}

TEST_F(StudioGui, SaveLeavesAProfileTheUserDidNotChangeAsItWas) {
  // Hand-written, with a key the reader ignores.
  const std::string code = R"({"name": "code", "note": "kept by hand", "pages": [[{"label": "run"}]]})" "\n";
  scratch_.write("profiles/code.json", code);
  // `app_` is replaced with a studio that read the new file. The driver's lambda captures `this`,
  // so the frames that follow draw the new app.
  app_ = open_studio(scratch_.path(), profiles());
  gui().run_frames(2);

  // The page is added to the selected profile, profile 0, so "code" stays unchanged and is not
  // saved.
  ASSERT_TRUE(gui().click_item("+ page"));
  ASSERT_TRUE(gui().click_item("Save"));
  EXPECT_EQ(status(), "saved 1 profile(s)");
  EXPECT_EQ(scratch_.read("profiles/code.json"), code);
  EXPECT_EQ(load_profiles(profiles())->at(0).pages.size(), 3u);
}

TEST_F(StudioGui, TheUnsavedDialogCountsTheChangedProfiles) {
  // The added page changes one profile. After "+ profile" adds a second, the count rises to two,
  // and "Save and close" writes both.
  ASSERT_TRUE(gui().click_item("+ page"));
  gui().request_close();
  gui().run_frames(2);
  EXPECT_TRUE(gui().item("1 profile(s) have changes that are not on disk."));
  ASSERT_TRUE(gui().click_item("Keep editing"));

  ASSERT_TRUE(gui().click_item("+ profile"));
  gui().request_close();
  gui().run_frames(2);
  EXPECT_TRUE(gui().item("2 profile(s) have changes that are not on disk."));
  ASSERT_TRUE(gui().click_item("Save and close"));
  EXPECT_EQ(status(), "saved 2 profile(s)");
}

TEST_F(StudioGui, DiscardClosesWithoutSaving) {
  ASSERT_TRUE(gui().click_item("+ page"));
  gui().request_close();
  gui().run_frames(2);
  // Discard closes the window without writing, so the disk still holds the original two pages.
  ASSERT_TRUE(gui().click_item("Discard"));
  EXPECT_TRUE(gui().last_answer().close);
  EXPECT_EQ(load_profiles(profiles())->at(0).pages.size(), 2u);
}

TEST_F(StudioGui, SaveAndCloseStaysOpenWhileTheDeckIsBusy) {
  ASSERT_TRUE(gui().click_item("+ page"));
  auto [sender, receiver] = make_channel<JobMessage>();
  // A busy sync job is placed by hand. While it is present, "Save and close" is refused, the
  // window stays open, and the reason appears in the status line.
  app_.job.emplace(BackgroundJob{JobKind::sync, true, {}, std::move(receiver)});
  gui().request_close();
  gui().run_frames(2);
  ASSERT_TRUE(gui().click_item("Save and close"));
  EXPECT_FALSE(gui().last_answer().close);
  EXPECT_EQ(status(), "the deck is still busy with the last request");
  // Drops the job this test placed before the fixture is torn down.
  app_.job.reset();
}

TEST_F(StudioGui, WithoutChangesTheWindowClosesAtOnce) {
  gui().request_close();
  gui().run_frames(1);
  // With nothing unsaved, no dialog appears, and one frame is enough for the answer to close.
  EXPECT_TRUE(gui().last_answer().close);
}

TEST_F(StudioGui, AddingAProfileFromTheRail) {
  // A new profile is named "new1". Its rail row's context menu deletes it again.
  ASSERT_TRUE(gui().click_item("+ profile"));
  EXPECT_EQ(status(), "added profile new1");
  ASSERT_EQ(app_.profiles.size(), 3u);
  EXPECT_TRUE(gui().item("profile new1"));
  ASSERT_TRUE(gui().right_click_item("profile new1"));
  ASSERT_TRUE(gui().click_item("Delete"));
  EXPECT_EQ(status(), "deleted profile new1");
}

TEST_F(StudioGui, TheSelectedProfileShowsDuplicateAndDelete) {
  ASSERT_TRUE(gui().click_item("profile code"));
  // Duplicating selects the copy, which is named "new1". "delete selected profile" then removes
  // the copy and leaves the two original profiles.
  ASSERT_TRUE(gui().click_item("duplicate selected profile"));
  EXPECT_EQ(status(), "duplicated code as new1");
  ASSERT_EQ(app_.profiles.size(), 3u);
  EXPECT_EQ(app_.profiles[app_.selection.profile].name, "new1");
  ASSERT_TRUE(gui().click_item("delete selected profile"));
  EXPECT_EQ(status(), "deleted profile new1");
  EXPECT_EQ(app_.profiles.size(), 2u);
}

TEST_F(StudioGui, AtSixteenProfilesAddingAndDuplicatingAreDisabled) {
  while (app_.profiles.size() < max_profiles) ASSERT_TRUE(gui().click_item("+ profile"));
  // Once `max_profiles` is reached, both buttons are drawn disabled.
  for (const auto* label : {"+ profile", "duplicate selected profile"}) {
    const auto button = gui().item(label);
    ASSERT_TRUE(button) << label;
    EXPECT_FALSE(button->enabled) << label;
  }
  // The disabled button is still found, so the click succeeds, but it adds no profile.
  ASSERT_TRUE(gui().click_item("+ profile"));
  EXPECT_EQ(app_.profiles.size(), max_profiles);
}

TEST_F(StudioGui, ALongRailLineStaysInsideItsRow) {
  // Four match entries make the note line long. The note's right edge must not pass its row's
  // right edge.
  app_.profiles[1].match = {"chrome.exe", "firefox.exe", "thunderbird.exe", "outlook.exe"};
  gui().run_frames(1);
  const auto row = gui().item("profile code");
  const auto note = gui().item("profile code note");
  ASSERT_TRUE(row && note);
  EXPECT_LE(note->max.x, row->max.x);
}

}  // namespace
}  // namespace korrimand::studio
