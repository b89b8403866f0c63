/*
 * Tests the stage edits: dragging tiles and library entries between cells, importing dropped
 * pictures into the profiles folder, the tile menu operations (cut, copy, paste, clear, save to
 * library), and adding and deleting pages. Each test opens two hand-written profiles through
 * open_stage and the shared EditsTest fixture, which supplies app, folders and helpers such as
 * expect_one_step and expect_untouched. Most tests check the same pattern: one operation records
 * one undo step with a one-based message and moves the selection to the cell it touched, and undo
 * puts the profiles back as they were. Operations that fail or find nothing to act on leave the
 * profiles as they were.
 */
#include "studio/stage_edits.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/utf8_path.h"
#include "profile/library.h"
#include "studio/session.h"
#include "studio/studio_fixture.h"
#include "support/os_words.h"
#include "support/scratch_dir.h"

namespace korrimand::studio::stage_test {
namespace {

using edits_test::labels_of;
using edits_test::page_json;
using edits_test::profile_json;
using edits_test::selection_of;
using edits_test::StudioFolders;
using Labels = std::vector<std::vector<std::string>>;

// "default": page 1 with tiles 1-8 labelled and 9-12 empty, pages 2 and 3 full. "code": one page
// and a backdrop colour.
StudioApp open_stage(const StudioFolders& folders) {
  // Labels follow "p{page}t{tile}" from one, so page 1 reads "p1t1" through "p1t8" and then four
  // empty cells.
  folders.write_profile("default.json", profile_json("default", {page_json(1, 8), page_json(2, 12), page_json(3, 12)}));
  // "code" carries a match list and a backdrop colour. The strip drop test checks that the colour
  // survives a new backdrop image.
  folders.write_profile("code.json", profile_json("code", {page_json(1, 4)},
                                                  R"("match": ["Code.exe"], "screen": {"color": "#102030"},)"));
  return folders.open();
}

class StageFixture : public edits_test::EditsTest {
 protected:
  // Passing open_stage makes the fixture's app start on these two profiles.
  StageFixture() : EditsTest(open_stage) {}

  // Returns the profile that is currently selected. tile indexes into that profile, so both follow
  // app.selection.
  [[nodiscard]] const Profile& shown() const { return app.profiles[app.selection.profile]; }
  [[nodiscard]] const TileSpec& tile(std::size_t page, std::size_t index) const { return shown().pages[page][index]; }
  // Writes the bytes under a "drops" folder in the scratch area, outside the profiles folder, and
  // returns that path. An import therefore has to copy the file rather than find it already in
  // place.
  [[nodiscard]] std::filesystem::path drop_file(std::string_view name, std::string_view bytes) const {
    folders.scratch().write(std::filesystem::path("drops") / name, bytes);
    return folders.scratch().path() / "drops" / name;
  }
};

using StageDrags = StageFixture;
using StageImport = StageFixture;
using StageDrops = StageFixture;
using StageTileMenu = StageFixture;
using StagePages = StageFixture;

TEST_F(StageDrags, OpensOnTheHandWrittenProfiles) {
  ASSERT_EQ(app.profiles.size(), 2u);
  EXPECT_EQ(app.profiles[0].name, "default");
  EXPECT_EQ(labels_of(app.profiles[0])[0],
            (std::vector<std::string>{"p1t1", "p1t2", "p1t3", "p1t4", "p1t5", "p1t6", "p1t7", "p1t8", "", "", "", ""}));
  expect_status(StatusKind::info, "ready");
  EXPECT_FALSE(app.unsaved);
}

// from and to are zero-based {page, tile} slots. The expected messages number tiles and pages from
// one.
struct DragCase {
  const char* what;
  TileSlot from;
  TileSlot to;
  bool copy;
  const char* message;
  const char* source_after;  // the label in the source cell after the drop
  const char* target_after;
};

TEST_F(StageDrags, MoveSwapsCopyLeavesTheSourceAndUndoPutsBoth) {
  // A move on one page swaps labels p1t3 and p1t7. A copy leaves the source. A move across pages
  // swaps too, so p2t7 comes back into page 1. Cell index 10 is empty, so moving onto it leaves
  // the source empty.
  const DragCase cases[] = {
      {"a move on one page swaps", {0, 2}, {0, 6}, false, "moved tile 3 to tile 7", "p1t7", "p1t3"},
      {"Ctrl copies and leaves the source", {0, 2}, {0, 6}, true, "copied tile 3 to tile 7", "p1t3", "p1t3"},
      {"a move across pages brings the target back",
       {0, 2},
       {1, 6},
       false,
       "moved tile 3 from page 1 to tile 7",
       "p2t7",
       "p1t3"},
      {"a copy across pages", {2, 6}, {0, 2}, true, "copied tile 7 from page 3 to tile 3", "p3t7", "p3t7"},
      {"a move onto an empty cell empties the source", {0, 2}, {0, 10}, false, "moved tile 3 to tile 11", "", "p1t3"},
  };
  const auto before = app.profiles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reopens from the folder, so the cases do not stack and the document again equals
    // before.
    app = open_stage(folders);
    // Selecting {1, 1} before the drag lets the test see the drop move the selection to the
    // target, and undo bring it back.
    select_tile(app, {1, 1});
    start_tile_drag(app, c.from);
    end_drag(app, c.to, c.copy);

    expect_one_step(c.message);
    EXPECT_EQ(tile(c.from.page, c.from.tile).label, c.source_after);
    EXPECT_EQ(tile(c.to.page, c.to.tile).label, c.target_after);
    // Nothing else moved.
    auto expected = labels_of(before[0]);
    expected[c.from.page][c.from.tile] = c.source_after;
    expected[c.to.page][c.to.tile] = c.target_after;
    EXPECT_EQ(labels_of(shown()), expected);
    EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, c.to.page, c.to.tile}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app.drag));

    undo(app);
    EXPECT_EQ(app.profiles, before);
    EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 1, 1}));
    expect_status(StatusKind::ok, fmt::format("undid: {}", c.message));
    // Undo lands back on the saved document, so unsaved clears.
    EXPECT_FALSE(app.unsaved);
  }
}

TEST_F(StageDrags, DroppingOnTheSameCellDoesNothing) {
  const auto before = app.profiles;
  // Both a move and a copy onto the starting cell record nothing and leave the status at "ready".
  for (const bool copy : {false, true}) {
    start_tile_drag(app, {1, 4});
    end_drag(app, TileSlot{1, 4}, copy);
    expect_untouched(before);
    expect_status(StatusKind::info, "ready");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app.drag));
  }
}

TEST_F(StageDrags, OutsideThePagesNothingMoves) {
  // The targets are no cell, page index 3 when only pages 0 to 2 exist, and tile index 12 when
  // cells run 0 to 11.
  const std::optional<TileSlot> targets[] = {std::nullopt, TileSlot{3, 0}, TileSlot{0, 12}};
  const auto before = app.profiles;
  for (const auto& target : targets) {
    for (const bool from_library : {false, true}) {
      SCOPED_TRACE(target ? fmt::format("page {} tile {}", target->page + 1, target->tile + 1) : "no cell");
      SCOPED_TRACE(from_library ? "a library entry" : "a tile");
      // Resetting the status on each round makes sure the "dropped outside" message comes from
      // this drop.
      set_status(app, StatusKind::info, "ready");
      if (from_library) {
        // Sets a library drag directly, with no tile of the document as its source.
        app.drag = LibraryDrag{"Copy", TileSpec{.label = "COPY"}};
      } else {
        start_tile_drag(app, {0, 2});
      }
      end_drag(app, target, false);
      expect_status(StatusKind::info, "dropped outside the pages - nothing moved");
      expect_untouched(before);
      EXPECT_TRUE(std::holds_alternative<std::monostate>(app.drag));
    }
  }
}

TEST_F(StageDrags, LibraryEntryReplacesTheTileAndUndoPutsItBack) {
  const TileSpec entry{.label = "PLAIN", .tap = ActionSpec{.type = ActionType::key, .chord = "ctrl+shift+v"}};
  const auto before = app.profiles;
  app.drag = LibraryDrag{"Paste as plain text", entry};
  // The entry replaces the whole tile, label and tap action. The selection moves to the cell and
  // the inspector switches to the tile view.
  end_drag(app, TileSlot{1, 3}, false);

  expect_one_step("placed Paste as plain text on tile 4");
  EXPECT_EQ(tile(1, 3), entry);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 1, 3}));
  EXPECT_EQ(app.inspector, InspectorView::tile);

  undo(app);
  EXPECT_EQ(app.profiles, before);
  EXPECT_EQ(tile(1, 3).label, "p2t4");
}

TEST_F(StageDrags, ReleaseWithoutADragDoesNothing) {
  const auto before = app.profiles;
  end_drag(app, TileSlot{0, 0}, false);
  expect_untouched(before);
  expect_status(StatusKind::info, "ready");
}

// import_image: each drop in turn, over what the earlier ones left in the profiles folder (which
// does not exist before the first).
TEST_F(StageImport, StoresFreeNamesReusesSameBytesAndNumbersTheRest) {
  // The "pictures" folder does not exist until the first import creates it.
  const auto folder = folders.scratch().path() / "pictures";
  const auto root = folders.scratch().path();
  folders.scratch().write("a/Photo.PNG", "first picture");
  folders.scratch().write("b/Photo.PNG", "first picture");
  folders.scratch().write("c/Photo.PNG", "second picture");
  struct Step {
    const char* what;
    std::filesystem::path source;
    const char* stored;
  };
  // Step 1 keeps the name and its upper-case extension. Step 2 has the same bytes, so it reuses
  // Photo.PNG. Step 3 has new bytes and becomes Photo-2.png with a lower-case extension. Step 4
  // becomes Photo-3.png because numbered copies are not compared. A file already inside the folder
  // returns its own name.
  const Step steps[] = {
      {"a free name is kept, folder and all", root / "a/Photo.PNG", "Photo.PNG"},
      {"the same bytes again reuse that copy", root / "b/Photo.PNG", "Photo.PNG"},
      {"other bytes under that name get a number and a lower-case extension", root / "c/Photo.PNG", "Photo-2.png"},
      {"numbered copies are not compared", root / "c/Photo.PNG", "Photo-3.png"},
      {"a file already in the folder is its own name", folder / "Photo-2.png", "Photo-2.png"},
      {"so is the first one", folder / "Photo.PNG", "Photo.PNG"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const auto stored = import_image(step.source, folder);
    ASSERT_TRUE(stored.has_value()) << stored.error().render();
    EXPECT_EQ(*stored, step.stored);
  }
  // Exactly three files remain, so the reused and self-named imports copied nothing.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.push_back(utf8_of(entry.path().filename()));
  std::ranges::sort(files);
  EXPECT_EQ(files, (std::vector<std::string>{"Photo-2.png", "Photo-3.png", "Photo.PNG"}));
  EXPECT_EQ(folders.scratch().read("pictures/Photo.PNG"), "first picture");
  EXPECT_EQ(folders.scratch().read("pictures/Photo-2.png"), "second picture");
  EXPECT_EQ(folders.scratch().read("pictures/Photo-3.png"), "second picture");
}

TEST_F(StageImport, TakesEveryExtensionTheRendererDecodes) {
  // No earlier file shares any of these names, so each is stored unchanged, with the case of its
  // extension kept.
  for (const auto* name : {"a.png", "b.jpg", "c.jpeg", "d.gif", "e.bmp", "f.ico", "g.JPEG", "h.Gif"}) {
    SCOPED_TRACE(name);
    const auto stored = import_image(drop_file(name, "bytes"), folders.profiles());
    ASSERT_TRUE(stored.has_value()) << stored.error().render();
    EXPECT_EQ(*stored, name);
  }
}

TEST_F(StageImport, RefusesWhatItCannotStore) {
  const auto drops = folders.scratch().path() / "drops";
  const auto gone = drops / "gone.png";
  // An empty path and a path ending in a separator have no filename. .txt, no extension, .png.zip
  // and .svg are refused. A missing file reports the reading error with the platform's own words.
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {std::filesystem::path(), "dropped item has no filename"},
      {drops / "", "dropped item has no filename"},
      {drop_file("notes.txt", "x"), "notes.txt: not an image this renderer decodes"},
      {drop_file("README", "x"), "README: not an image this renderer decodes"},
      {drop_file("icons.png.zip", "x"), "icons.png.zip: not an image this renderer decodes"},
      {drop_file("logo.svg", "x"), "logo.svg: not an image this renderer decodes"},
      {gone, fmt::format("reading {}: {}", utf8_of(gone), test::missing_file_words())},
  };
  for (const auto& [source, message] : cases) {
    SCOPED_TRACE(utf8_of(source));
    const auto stored = import_image(source, folders.profiles());
    ASSERT_FALSE(stored.has_value()) << *stored;
    EXPECT_EQ(stored.error().render(), message);
  }
}

TEST_F(StageImport, GivesUpAfterNinetyEightNumbers) {
  const auto source = drop_file("x.png", "new bytes");
  folders.scratch().write("profiles/x.png", "old bytes");
  // x.png and every number from x-2 to x-99 are taken with other bytes. After those 98 numbers the
  // import gives up.
  for (int number = 2; number <= 99; ++number) folders.scratch().write(fmt::format("profiles/x-{}.png", number), "old");
  const auto full = import_image(source, folders.profiles());
  ASSERT_FALSE(full.has_value()) << *full;
  EXPECT_EQ(full.error().render(), "too many files named like x.png");

  // Freeing x-57 leaves it the only name available, and the import writes the new bytes there.
  std::filesystem::remove(folders.profiles() / "x-57.png");
  const auto stored = import_image(source, folders.profiles());
  ASSERT_TRUE(stored.has_value()) << stored.error().render();
  EXPECT_EQ(*stored, "x-57.png");
  EXPECT_EQ(folders.scratch().read("profiles/x-57.png"), "new bytes");
}

TEST_F(StageDrops, FirstFileOnATileBecomesItsPicture) {
  const auto before = app.profiles;
  // Only the first file is imported. dog.png is never copied, and the tile keeps its label with
  // only the icon set.
  drop_picture_on_tile(app, {1, 4}, {drop_file("cat.png", "cat"), drop_file("dog.png", "dog")});

  expect_one_step("tile 5 <- cat.png");
  EXPECT_EQ(tile(1, 4).icon, "cat.png");
  EXPECT_EQ(tile(1, 4).label, "p2t5");
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 1, 4}));
  EXPECT_EQ(folders.scratch().read("profiles/cat.png"), "cat");
  EXPECT_FALSE(std::filesystem::exists(folders.profiles() / "dog.png"));

  undo(app);
  EXPECT_EQ(app.profiles, before);
}

TEST_F(StageDrops, FirstFileOnTheStripBecomesTheBackdrop) {
  struct Case {
    std::size_t profile;
    ScreenSpec screen_after;
  };
  // Profile 0 had no screen, so only the image is set. Profile 1 keeps its colour and gains the
  // image.
  const Case cases[] = {
      {0, ScreenSpec{.image = "cat.png"}},                      // had no backdrop
      {1, ScreenSpec{.color = "#102030", .image = "cat.png"}},  // keeps its colour
  };
  const auto picture = drop_file("cat.png", "cat");
  for (const auto& c : cases) {
    SCOPED_TRACE(app.profiles[c.profile].name);
    // Reopening and selecting the profile makes the strip drop apply to that profile.
    app = open_stage(folders);
    app.selection = Selection{c.profile, 0, 2};
    const auto before = app.profiles;
    drop_picture_on_strip(app, {picture, drop_file("dog.png", "dog")});

    expect_one_step("backdrop <- cat.png");
    EXPECT_EQ(app.profiles[c.profile].screen, c.screen_after);
    // With two profiles, 1 - c.profile is the other one, which must be unchanged.
    EXPECT_EQ(app.profiles[1 - c.profile], before[1 - c.profile]);
    undo(app);
    EXPECT_EQ(app.profiles, before);
  }
}

TEST_F(StageDrops, FailureLeavesTheDocumentAndRecordsNothing) {
  const auto gone = folders.scratch().path() / "drops" / "gone.png";
  // An empty list has no filename. A refused first file stops the drop even though the second
  // would import. A missing file reports the reading error. Tile and strip drops give the same
  // "drop failed: " message.
  const std::pair<std::vector<std::filesystem::path>, std::string> cases[] = {
      {{}, "drop failed: dropped item has no filename"},
      {{drop_file("notes.txt", "x"), drop_file("fine.png", "x")},
       "drop failed: notes.txt: not an image this renderer decodes"},
      {{gone}, fmt::format("drop failed: reading {}: {}", utf8_of(gone), test::missing_file_words())},
  };
  const auto before = app.profiles;
  for (const auto& [files, message] : cases) {
    for (const bool on_strip : {false, true}) {
      SCOPED_TRACE(message);
      SCOPED_TRACE(on_strip ? "on the strip" : "on a tile");
      if (on_strip) {
        drop_picture_on_strip(app, files);
      } else {
        drop_picture_on_tile(app, {0, 1}, files);
      }
      expect_status(StatusKind::error, message);
      expect_untouched(before);
    }
  }
  // Because the first file was refused, fine.png was never copied in.
  EXPECT_FALSE(std::filesystem::exists(folders.profiles() / "fine.png"));
}

TEST_F(StageTileMenu, CutEmptiesTheCellAndUndoBringsItBack) {
  const auto before = app.profiles;
  cut_tile(app, {0, 2});
  expect_one_step("cut tile 3");
  // Cut leaves a default TileSpec in the cell and puts the old tile on the clipboard.
  EXPECT_EQ(tile(0, 2), TileSpec{});
  ASSERT_TRUE(app.clipboard.has_value());
  EXPECT_EQ(app.clipboard->label, "p1t3");
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 0, 2}));

  undo(app);
  EXPECT_EQ(app.profiles, before);
  // The clipboard is no part of the document.
  ASSERT_TRUE(app.clipboard.has_value());
  EXPECT_EQ(app.clipboard->label, "p1t3");
}

TEST_F(StageTileMenu, CopyRecordsNoStepAndPasteDoes) {
  const auto before = app.profiles;
  copy_tile(app, {0, 2});
  // Copy records no step and changes no profile. It only fills the clipboard and shows a hint.
  expect_status(StatusKind::ok, "copied tile 3 - right-click another tile to paste");
  expect_untouched(before);
  ASSERT_TRUE(app.clipboard.has_value());
  EXPECT_EQ(*app.clipboard, before[0].pages[0][2]);

  // Paste records a step and places a copy. The source cell keeps p1t3.
  paste_tile(app, {1, 5});
  expect_one_step("pasted into tile 6");
  EXPECT_EQ(tile(1, 5).label, "p1t3");
  EXPECT_EQ(tile(0, 2).label, "p1t3");
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 1, 5}));

  undo(app);
  EXPECT_EQ(app.profiles, before);
}

TEST_F(StageTileMenu, HandWrittenShortPageOffersEveryCellOfTheGrid) {
  // A page written by hand may stop before the grid's last cell; the stage still shows them all.
  folders.write_profile("default.json", profile_json("default", {page_json(1, 2, 2)}));
  // The short hand-written page opens without being counted as unsaved.
  app = folders.open();
  EXPECT_FALSE(app.unsaved);
  copy_tile(app, {0, 0});
  paste_tile(app, {0, 9});
  expect_one_step("pasted into tile 10");
  start_tile_drag(app, {0, 1});
  end_drag(app, TileSlot{0, 11}, false);
  expect_status(StatusKind::ok, "moved tile 2 to tile 12");
  // Paste put p1t1 into cell 10, and the move onto empty cell 12 left cell 2 empty. The page now
  // holds all twelve cells.
  EXPECT_EQ(labels_of(shown()), (Labels{{"p1t1", "", "", "", "", "", "", "", "", "p1t1", "", "p1t2"}}));
}

TEST_F(StageTileMenu, PasteWithAnEmptyClipboardDoesNothing) {
  const auto before = app.profiles;
  // With the clipboard empty, paste records nothing and the status stays "ready".
  paste_tile(app, {0, 0});
  expect_untouched(before);
  expect_status(StatusKind::info, "ready");
}

TEST_F(StageTileMenu, ClearEmptiesTheCellAndUndoBringsItBack) {
  const auto before = app.profiles;
  clear_tile(app, {2, 11});
  expect_one_step("cleared tile 12");
  EXPECT_EQ(tile(2, 11), TileSpec{});
  // Clear, unlike cut, leaves the clipboard empty.
  EXPECT_FALSE(app.clipboard.has_value());
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 2, 11}));
  undo(app);
  EXPECT_EQ(app.profiles, before);
}

TEST_F(StageTileMenu, EmptyTilesOfferNothing) {
  using Operation = void (*)(StudioApp&, TileSlot);
  const std::pair<const char*, Operation> operations[] = {
      {"cut", cut_tile},
      {"copy", copy_tile},
      {"save to library", save_tile_to_library},
      {"clear", clear_tile},
  };
  const auto before = app.profiles;
  for (const auto& [what, operation] : operations) {
    SCOPED_TRACE(what);
    // Cell index 10 of page 1 is empty, so every operation records nothing, fills neither the
    // clipboard nor the library, and writes no library file.
    operation(app, {0, 10});
    expect_untouched(before);
    expect_status(StatusKind::info, "ready");
    EXPECT_FALSE(app.clipboard.has_value());
    EXPECT_TRUE(app.user_library.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folders.profiles() / library_file_name));
}

TEST_F(StageTileMenu, SaveToLibraryNamesTheEntryAndWritesTheFileAtOnce) {
  // An unlabelled tile that does something is not empty.
  app.profiles[0].pages[0][8].tap = ActionSpec{.type = ActionType::key, .chord = "ctrl+c"};
  struct Case {
    TileSlot slot;
    const char* name;
  };
  // A labelled tile is saved under its label. The unlabelled one is named from its one-based
  // position, "tile 9".
  const Case cases[] = {{{0, 2}, "p1t3"}, {{0, 8}, "tile 9"}};
  const auto before = app.profiles;
  std::vector<Entry> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    save_tile_to_library(app, c.slot);
    expected.push_back(Entry{c.name, LibraryGroup{LibraryGroup::Kind::other, {}}, tile(c.slot.page, c.slot.tile)});
    expect_status(StatusKind::ok, fmt::format("{} saved to the library", c.name));
    EXPECT_EQ(app.user_library, expected);
    // Each save writes the library file at once, so the file always matches the entries in memory.
    const auto on_disk = load_library(folders.profiles());
    ASSERT_TRUE(on_disk.has_value()) << on_disk.error().render();
    EXPECT_EQ(*on_disk, expected);
    expect_untouched(before);
  }
}

TEST_F(StageTileMenu, LibraryThatCannotBeWrittenIsReportedAndKeptInMemory) {
  // A folder where library.json belongs: no write can replace it, whoever runs the test.
  std::filesystem::create_directories(folders.profiles() / library_file_name);
  save_tile_to_library(app, {0, 2});
  expect_status(StatusKind::error,
                fmt::format("the library did not save: writing {}: {}", utf8_of(folders.profiles() / library_file_name),
                            test::folder_in_the_way_words()));
  // The failed write still keeps the entry in memory.
  ASSERT_EQ(app.user_library.size(), 1u);
  EXPECT_EQ(app.user_library[0].name, "p1t3");

  // The next write that succeeds stores both.
  std::filesystem::remove(folders.profiles() / library_file_name);
  // Once the folder is gone, the next save writes the whole in-memory library, old entry included.
  save_tile_to_library(app, {0, 3});
  expect_status(StatusKind::ok, "p1t4 saved to the library");
  const auto on_disk = load_library(folders.profiles());
  ASSERT_TRUE(on_disk.has_value()) << on_disk.error().render();
  EXPECT_EQ(*on_disk, app.user_library);
  EXPECT_EQ(on_disk->size(), 2u);
}

TEST_F(StageTileMenu, LibraryInAReadOnlyFolderIsReported) {
  using std::filesystem::perms;
  const auto folder = folders.profiles();
  // Read and execute only, so creating a file in the folder should fail.
  std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec);
  struct Restore {
    std::filesystem::path folder;
    // The destructor gives the owner full rights again, whether the test passes, fails or skips,
    // so the scratch folder can still be cleaned up.
    ~Restore() { std::filesystem::permissions(folder, perms::owner_all); }
  } restore{folder};
  // Root (and Windows, which keeps no such bit on folders) writes there anyway.
  const bool writable = [&] {
    std::error_code ignored;
    // Tries to create a file. If that succeeds, the folder's permissions do not stop this account,
    // and the test skips.
    std::ofstream probe(folder / "probe");
    const bool opened = probe.is_open();
    probe.close();
    std::filesystem::remove(folder / "probe", ignored);
    return opened;
  }();
  if (writable) GTEST_SKIP() << "this account writes into a read-only folder anyway (root, or Windows)";

  save_tile_to_library(app, {0, 2});
  EXPECT_EQ(app.status.kind, StatusKind::error);
  EXPECT_THAT(app.status.text, ::testing::StartsWith(fmt::format("the library did not save: writing {}: ",
                                                                 utf8_of(folder / library_file_name))));
  // The library entry is kept in memory even though the file did not save.
  EXPECT_EQ(app.user_library.size(), 1u);
}

TEST_F(StagePages, AddedPageIsEmptyAndSelected) {
  app.selection = Selection{0, 0, 5};
  const auto before = app.profiles;
  // add_page appends an empty 12-cell page and moves the selection to it, keeping tile index 5.
  // Undo restores both.
  add_page(app);
  expect_one_step("added page 4");
  ASSERT_EQ(shown().pages.size(), 4u);
  EXPECT_EQ(shown().pages[3], Page(12));
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 3, 5}));
  undo(app);
  EXPECT_EQ(app.profiles, before);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 0, 5}));
}

TEST_F(StagePages, AddedPageFollowsTheGrid) {
  // A 2x1 grid makes each added page two cells long.
  folders.write_grid(2, 1);
  folders.write_profile("default.json", profile_json("default", {page_json(1, 2, 2)}));
  folders.write_profile("code.json", profile_json("code", {page_json(1, 2, 2)}));
  app = folders.open();
  add_page(app);
  expect_one_step("added page 2");
  ASSERT_EQ(shown().pages.size(), 2u);
  EXPECT_EQ(shown().pages[1], Page(2));
}

TEST_F(StagePages, DeletingKeepsTheSelectionOnAPage) {
  struct Case {
    std::size_t selected;
    std::size_t deleted;
    const char* message;
    Labels first_labels;  // tile 1 of each page that is left
    std::size_t selected_after;
  };
  // Deleting a page before the selected one moves the selection down by one, from 2 to 1. Deleting
  // a later page leaves it. Deleting page 1 while page 3 is selected also gives 1. The tile index
  // 7 is kept every time.
  const Case cases[] = {
      {2, 1, "deleted page 2 of 3", {{"p1t1"}, {"p3t1"}}, 1},  // the new last page
      {0, 2, "deleted page 3 of 3", {{"p1t1"}, {"p2t1"}}, 0},
      {2, 0, "deleted page 1 of 3", {{"p2t1"}, {"p3t1"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    app = open_stage(folders);
    app.selection = Selection{0, c.selected, 7};
    const auto before = app.profiles;
    delete_page(app, c.deleted);
    expect_one_step(c.message);
    Labels first;
    for (const auto& page : labels_of(shown())) first.push_back({page[0]});
    EXPECT_EQ(first, c.first_labels);
    EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, c.selected_after, 7}));
    undo(app);
    EXPECT_EQ(app.profiles, before);
    EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, c.selected, 7}));
  }
}

TEST_F(StagePages, TheLastPageCannotGo) {
  app.selection = Selection{1, 0, 0};
  const auto before = app.profiles;
  // "code" has only one page. Index 0 is that last page and index 4 does not exist, so both
  // deletes record nothing and the status stays "ready".
  delete_page(app, 0);
  delete_page(app, 4);
  expect_untouched(before);
  expect_status(StatusKind::info, "ready");
  ASSERT_EQ(app.profiles[1].pages.size(), 1u);
}

}  // namespace
}  // namespace korrimand::studio::stage_test
