/*
 * Checks the rail's edits on a studio opened from the folder that open_rail writes: naming,
 * adding, duplicating, deleting and selecting profiles, the note under each profile row, and how
 * the library is grouped and filtered for the selected profile. Each test changes `app`, then
 * compares its profiles, selection, undo stack and status line, and often undoes the edit to check
 * that it is restored. The RailLibraryFile tests also write the library file first and read it
 * back after each edit, because removing, undoing and redoing library entries write that file
 * straight away rather than on save.
 */
#include "studio/rail_edits.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/utf8_path.h"
#include "profile/library.h"
#include "studio/session.h"
#include "studio/stage_edits.h"
#include "studio/studio_fixture.h"
#include "support/os_words.h"

namespace korrimand::studio::rail_test {
namespace {

using edits_test::names_of;
using edits_test::page_json;
using edits_test::profile_json;
using edits_test::selection_of;
using edits_test::StudioFolders;
using Names = std::vector<std::string>;

// In rail order: "default" (two pages, follows nothing), "browser" (a title rule puts it before the
// names that follow), "code".
StudioApp open_rail(const StudioFolders& folders) {
  // Two pages, which the note test counts as "2 page(s)".
  folders.write_profile("default.json", profile_json("default", {page_json(1, 3), page_json(2, 1)}));
  // The library tests replace this match list for each case and reselect the profile.
  folders.write_profile("code.json", profile_json("code", {page_json(1, 2)}, R"("match": ["Code.exe"],)"));
  // The match list, title rule and screen colour let the duplicate test show which parts a copy
  // keeps (pages and screen) and which it drops (match and title rule).
  folders.write_profile(
      "browser.json",
      profile_json(
          "browser", {page_json(1, 5)},
          R"("match": ["chrome.exe", "firefox.exe"], "match_title": "Docs", "screen": {"color": "#203040"},)"));
  return folders.open();
}

// Every test starts from open_rail's folder; the three aliases below only split the tests into
// separate suites.
class RailFixture : public edits_test::EditsTest {
 protected:
  RailFixture() : EditsTest(open_rail) {}
};

using RailProfiles = RailFixture;
using RailNotes = RailFixture;
using RailLibrary = RailFixture;

TEST_F(RailProfiles, NewNamesTakeTheFirstFreeNumber) {
  struct Case {
    Names taken;
    const char* next;
  };
  // The lowest free number wins, whatever order the names are in. For example, with new1 and new10
  // taken, new10 does not block 2, so the answer is new2.
  const Case cases[] = {
      {{"default"}, "new1"},
      {{"default", "new1"}, "new2"},
      {{"default", "new1", "new3"}, "new2"},
      {{"new2", "default"}, "new1"},
      {{"new10", "new1"}, "new2"},
      // Names differ by more than case: NEW1.json and new1.json are one file on Windows.
      {{"default", "NEW1"}, "new2"},
  };
  for (const auto& c : cases) {
    std::vector<Profile> profiles;
    // Only names are set, since the next name depends on the names alone.
    for (const auto& name : c.taken) profiles.push_back(Profile{.name = name});
    EXPECT_EQ(next_profile_name(profiles), c.next) << ::testing::PrintToString(c.taken);
  }
}

TEST_F(RailProfiles, AddedProfileHasOneEmptyPageOfTheGridAndIsSelected) {
  ASSERT_EQ(names_of(app.profiles), (Names{"default", "browser", "code"}));
  // Non-zero page and tile indices make undo's restore of the old selection visible.
  app.selection = Selection{1, 0, 4};
  const auto before = app.profiles;
  add_profile(app);
  expect_one_step("added profile new1");
  ASSERT_EQ(app.profiles.size(), 4u);
  // Twelve tiles is the grid used when device json gives none; the 3 by 2 grid in the next test
  // gives Page(6).
  EXPECT_EQ(app.profiles.back(), (Profile{.name = "new1", .pages = {Page(12)}}));
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{3, 0, 0}));
  EXPECT_EQ(app.inspector, InspectorView::profile);

  undo(app);
  EXPECT_EQ(app.profiles, before);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{1, 0, 4}));
}

TEST_F(RailProfiles, AddedProfileFollowsTheGridOfDeviceJson) {
  folders.write_grid(3, 2);
  // Reopened so that the app is built after device json holds the 3 by 2 grid.
  app = open_rail(folders);
  add_profile(app);
  ASSERT_EQ(app.profiles.size(), 4u);
  EXPECT_EQ(app.profiles.back().pages, std::vector<Page>{Page(6)});
}

TEST_F(RailProfiles, SixteenProfilesStopAddAndDuplicate) {
  // Three profiles from the folder plus 13 added makes 16, the cap.
  for (int added = 1; added <= 13; ++added) add_profile(app);
  ASSERT_EQ(app.profiles.size(), 16u);
  // In profile order, where names compare byte by byte: new1, new10 to new13, new2 to new9.
  EXPECT_EQ(app.profiles.back().name, "new9");
  // The selection stays on the profile just added, even though sorting puts it at row 12 rather
  // than last.
  EXPECT_EQ(app.profiles[app.selection.profile].name, "new13");
  const auto before = app.profiles;
  const auto steps = app.undo_stack.size();
  const auto selection = selection_of(app);

  // Both are refused with no change: profiles, undo stack and selection stay as they were, and the
  // status still shows the last add.
  add_profile(app);
  duplicate_profile(app, 1);
  EXPECT_EQ(app.profiles, before);
  EXPECT_EQ(app.undo_stack.size(), steps);
  EXPECT_EQ(selection_of(app), selection);
  expect_status(StatusKind::ok, "added profile new13");

  // One fewer, and duplicating fills the last place.
  delete_profile(app, 15);
  // With new9 deleted, it is the lowest free number (new1 to new8 and new10 to new13 are taken),
  // so the copy gets it.
  duplicate_profile(app, 1);
  EXPECT_EQ(app.profiles.size(), 16u);
  expect_status(StatusKind::ok, "duplicated browser as new9");
}

TEST_F(RailProfiles, DuplicateKeepsTheTilesAndFollowsNothing) {
  const auto before = app.profiles;
  duplicate_profile(app, 1);
  expect_one_step("duplicated browser as new1");
  ASSERT_EQ(app.profiles.size(), 4u);
  const auto& copy = app.profiles.back();
  EXPECT_EQ(copy.name, "new1");
  EXPECT_TRUE(copy.match.empty());
  EXPECT_EQ(copy.match_title, "");
  EXPECT_EQ(copy.pages, before[1].pages);
  EXPECT_EQ(copy.screen, before[1].screen);
  // The source profile itself is left exactly as it was.
  EXPECT_EQ(app.profiles[1], before[1]);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{3, 0, 0}));
  EXPECT_EQ(app.inspector, InspectorView::profile);

  undo(app);
  EXPECT_EQ(app.profiles, before);
}

TEST_F(RailProfiles, TheLastProfileCannotBeDeleted) {
  // A fresh folder with an empty profiles directory, apart from the fixture's folder.
  StudioFolders empty;
  std::filesystem::create_directories(empty.profiles());
  app = empty.open();  // nothing in the folder: the built-in default alone
  ASSERT_EQ(names_of(app.profiles), (Names{"default"}));
  const auto before = app.profiles;
  delete_profile(app, 0);
  expect_untouched(before);
  // The refusal is silent: the status keeps its opening "ready".
  expect_status(StatusKind::info, "ready");
}

TEST_F(RailProfiles, DeletingMovesTheSelectionToThePlaceOrTheLast) {
  struct Case {
    std::size_t selected;
    std::size_t deleted;
    const char* message;
    Names left;
    std::size_t selected_after;
  };
  const Case cases[] = {
      {2, 1, "deleted profile browser", {"default", "code"}, 1},  // the one now at that place
      {1, 2, "deleted profile code", {"default", "browser"}, 1},  // the last
      {0, 0, "deleted profile default", {"browser", "code"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Reopened for each case so that the deletes do not pile up.
    app = open_rail(folders);
    app.selection = Selection{c.selected, 0, 1};
    const auto before = app.profiles;
    delete_profile(app, c.deleted);
    expect_one_step(c.message);
    EXPECT_EQ(names_of(app.profiles), c.left);
    // Deleting always resets the page and tile to 0; undo brings back the tile index 1 below.
    EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{c.selected_after, 0, 0}));
    undo(app);
    EXPECT_EQ(app.profiles, before);
    EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{c.selected, 0, 1}));
  }
}

TEST_F(RailProfiles, SelectingAnotherProfileStartsAtItsFirstTile) {
  app.selection = Selection{0, 1, 4};
  app.inspector = InspectorView::tile;
  // Selecting the profile already selected keeps its page and tile but switches the inspector to
  // the profile view.
  select_profile(app, 0);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{0, 1, 4}));
  EXPECT_EQ(app.inspector, InspectorView::profile);

  select_profile(app, 2);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{2, 0, 0}));

  // Index 3 is past the three profiles, so nothing changes. None of these selections adds an undo
  // step or marks the studio unsaved.
  select_profile(app, 3);
  EXPECT_EQ(selection_of(app), (std::array<std::size_t, 3>{2, 0, 0}));
  EXPECT_TRUE(app.undo_stack.empty());
  EXPECT_FALSE(app.unsaved);
}

TEST_F(RailNotes, SayWhatEachProfileFollows) {
  // The added profile gives row 3 a profile that matches nothing.
  add_profile(app);
  const std::pair<std::size_t, const char*> rows[] = {
      {0, "2 page(s) - the fallback, when nothing else matches"},
      {1, "1 page(s) - follows chrome.exe, firefox.exe"},
      {2, "1 page(s) - follows Code.exe"},
      {3, "1 page(s) - follows nothing yet - set it in the inspector"},
  };
  for (const auto& [row, note] : rows) EXPECT_EQ(profile_note(app, row), note) << app.profiles[row].name;

  // The first profile is the fallback only while it follows nothing itself.
  app.profiles[0].match = {"explorer.exe"};
  EXPECT_EQ(profile_note(app, 0), "2 page(s) - follows explorer.exe");
}

// The library as the rail lists it: for each group its title and the names of its entries.
using Listing = std::vector<std::pair<std::string, Names>>;

// Flattens the groups into titles and entry names, so whole listings compare in one check.
Listing listing(const std::vector<ShownGroup>& groups) {
  Listing out;
  for (const auto& group : groups) {
    auto& [title, names] = out.emplace_back(group.title, Names{});
    for (const auto& shown : group.entries) names.push_back(shown.entry->name);
  }
  return out;
}

Entry library_entry(std::string name, LibraryGroup::Kind kind, std::string app, std::string label) {
  return Entry{std::move(name), LibraryGroup{kind, std::move(app)}, TileSpec{.label = std::move(label)}};
}

// Built once and returned by reference, so every call hands library_groups the same entries.
const std::vector<Entry>& builtin_entries() {
  using enum LibraryGroup::Kind;
  static const std::vector<Entry> entries = {
      library_entry("Copy", common, "", "COPY"),
      library_entry("Sum", app, "excel.exe", "SUM"),
      library_entry("Find in files", app, "code.exe", "FIND"),
      library_entry("Stopwatch", other, "", "TIMER"),
  };
  return entries;
}

// Pivot's program differs from Sum's only in case, and Größe tests matching beyond ASCII.
std::vector<Entry> user_entries() {
  using enum LibraryGroup::Kind;
  return {
      library_entry("Mine", other, "", "MINE"),
      library_entry("Pivot", app, "Excel.EXE", "PIVOT"),
      library_entry("Größe", common, "", "SIZE"),
  };
}

TEST_F(RailLibrary, GroupsCommonTheProfilesProgramAndOther) {
  app.user_library = user_entries();
  struct Case {
    const char* what;
    Names programs;
    Listing shown;
  };
  const Listing::value_type common{"Common", {"Copy", "Größe"}};
  const Listing::value_type other{"Other", {"Stopwatch", "Mine"}};
  // In each group, built-in entries come before user ones. The program group takes the spelling
  // from the profile's match list when one matches (EXCEL.EXE), and from the entries otherwise
  // (excel.exe).
  const Case cases[] = {
      {"no programs: the first program with entries", {}, {common, {"excel.exe", {"Sum", "Pivot"}}, other}},
      {"its program", {"Code.exe"}, {common, {"Code.exe", {"Find in files"}}, other}},
      {"the first of its programs that has entries",
       {"notepad.exe", "EXCEL.EXE", "Code.exe"},
       {common, {"EXCEL.EXE", {"Sum", "Pivot"}}, other}},
      {"programs without entries", {"notepad.exe"}, {common, {"excel.exe", {"Sum", "Pivot"}}, other}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.profiles[2].match = c.programs;
    select_profile(app, 2);
    EXPECT_EQ(listing(library_groups(app, builtin_entries())), c.shown);
  }
}

TEST_F(RailLibrary, WithoutProgramEntriesThereIsNoProgramGroup) {
  // Only Mine, with kind other, and Copy and Stopwatch are left, so no entry names a program.
  app.user_library = {user_entries()[0]};
  const std::vector<Entry> builtin = {builtin_entries()[0], builtin_entries()[3]};
  select_profile(app, 2);
  EXPECT_EQ(listing(library_groups(app, builtin)), (Listing{{"Common", {"Copy"}}, {"Other", {"Stopwatch", "Mine"}}}));
}

// user_index is an entry's position in app.user_library (Mine 0, Pivot 1, Größe 2); built-in
// entries have none.
TEST_F(RailLibrary, UserEntriesKnowTheirPlaceInLibraryJson) {
  app.user_library = user_entries();
  const auto groups = library_groups(app, builtin_entries());
  std::vector<std::pair<std::string, std::optional<std::size_t>>> places;
  for (const auto& group : groups) {
    for (const auto& shown : group.entries) places.emplace_back(shown.entry->name, shown.user_index);
  }
  EXPECT_EQ(places, (std::vector<std::pair<std::string, std::optional<std::size_t>>>{
                        {"Copy", std::nullopt},
                        {"Größe", 2},
                        {"Sum", std::nullopt},
                        {"Pivot", 1},
                        {"Stopwatch", std::nullopt},
                        {"Mine", 0},
                    }));
}

TEST_F(RailLibrary, FilterIsCaseBlindOverNameAndLabel) {
  app.user_library = user_entries();
  // "i" matches Größe through its label SIZE and Stopwatch through TIMER. Copy and Sum have no "i"
  // in name or label. Groups stay listed even when the filter empties them.
  const std::pair<const char*, Listing> cases[] = {
      {"", {{"Common", {"Copy", "Größe"}}, {"excel.exe", {"Sum", "Pivot"}}, {"Other", {"Stopwatch", "Mine"}}}},
      {"PIV", {{"Common", {}}, {"excel.exe", {"Pivot"}}, {"Other", {}}}},
      {"timer", {{"Common", {}}, {"excel.exe", {}}, {"Other", {"Stopwatch"}}}},  // its label
      {"GRÖ", {{"Common", {"Größe"}}, {"excel.exe", {}}, {"Other", {}}}},        // beyond ASCII
      {"size", {{"Common", {"Größe"}}, {"excel.exe", {}}, {"Other", {}}}},
      {"i", {{"Common", {"Größe"}}, {"excel.exe", {"Pivot"}}, {"Other", {"Stopwatch", "Mine"}}}},
      {"nothing like it", {{"Common", {}}, {"excel.exe", {}}, {"Other", {}}}},
  };
  // Profile 0 matches no program, so the program group is excel.exe, as in the first grouping
  // case.
  select_profile(app, 0);
  for (const auto& [filter, shown] : cases) {
    app.library_filter = filter;
    EXPECT_EQ(listing(library_groups(app, builtin_entries())), shown) << '"' << filter << '"';
  }
}

class RailLibraryFile : public RailFixture {
 protected:
  // The library is written before the folder is reopened, so app.user_library is loaded from the
  // file.
  RailLibraryFile() {
    const auto written = save_library(folders.profiles(), user_entries());
    EXPECT_TRUE(written.has_value()) << written.error().render();
    app = open_rail(folders);
  }
  [[nodiscard]] Names on_disk() const {
    const auto entries = load_library(folders.profiles());
    EXPECT_TRUE(entries.has_value()) << entries.error().render();
    Names names;
    // A failed read is already reported as a failure, and then counts as an empty list.
    for (const auto& entry : entries.value_or(std::vector<Entry>{})) names.push_back(entry.name);
    return names;
  }
  [[nodiscard]] Names in_memory() const {
    Names names;
    for (const auto& entry : app.user_library) names.push_back(entry.name);
    return names;
  }
};

// Removal only touches the library file, so it adds an undo step but leaves the profiles saved.
TEST_F(RailLibraryFile, RemoveUndoAndRedoEachWriteTheFile) {
  ASSERT_EQ(in_memory(), (Names{"Mine", "Pivot", "Größe"}));
  const auto profiles = app.profiles;

  remove_library_entry(app, 1);
  expect_status(StatusKind::ok, "Pivot removed from the library");
  EXPECT_EQ(in_memory(), (Names{"Mine", "Größe"}));
  EXPECT_EQ(on_disk(), in_memory());
  ASSERT_EQ(app.undo_stack.size(), 1u);
  EXPECT_EQ(app.undo_stack.back().label, "Pivot removed from the library");
  EXPECT_FALSE(app.unsaved);

  undo(app);
  expect_status(StatusKind::ok, "undid: Pivot removed from the library");
  EXPECT_EQ(app.user_library, user_entries());
  EXPECT_EQ(on_disk(), (Names{"Mine", "Pivot", "Größe"}));

  redo(app);
  expect_status(StatusKind::ok, "redid: Pivot removed from the library");
  EXPECT_EQ(in_memory(), (Names{"Mine", "Größe"}));
  EXPECT_EQ(on_disk(), in_memory());

  undo(app);
  EXPECT_EQ(app.user_library, user_entries());
  EXPECT_EQ(app.profiles, profiles);
  EXPECT_FALSE(app.unsaved);
}

TEST_F(RailLibraryFile, UndoPutsTheEntryBackInItsPlaceAfterLaterSaves) {
  remove_library_entry(app, 0);
  // Saving a tile appends p1t1 and adds no undo step, so the next undo still reverses the removal.
  save_tile_to_library(app, {0, 0});  // appended, and no undo step of its own
  EXPECT_EQ(in_memory(), (Names{"Pivot", "Größe", "p1t1"}));
  undo(app);
  // Mine goes back to its old place at index 0, and the later p1t1 is kept.
  EXPECT_EQ(in_memory(), (Names{"Mine", "Pivot", "Größe", "p1t1"}));
  EXPECT_EQ(on_disk(), in_memory());
}

TEST_F(RailLibraryFile, RemovalThatCannotBeWrittenIsReported) {
  std::filesystem::remove(folders.profiles() / library_file_name);
  // A directory with the library's name makes writing the file fail.
  std::filesystem::create_directories(folders.profiles() / library_file_name);
  remove_library_entry(app, 2);
  expect_status(StatusKind::error,
                fmt::format("the library did not save: writing {}: {}", utf8_of(folders.profiles() / library_file_name),
                            test::folder_in_the_way_words()));
  // The removal and its undo step are kept in memory even though the write failed.
  EXPECT_EQ(in_memory(), (Names{"Mine", "Pivot"}));
  EXPECT_EQ(app.undo_stack.size(), 1u);
}

TEST_F(RailLibraryFile, RemovingPastTheEndDoesNothing) {
  // Index 3 is one past the three user entries: no change, no undo step, and the status stays
  // "ready".
  remove_library_entry(app, 3);
  EXPECT_EQ(app.user_library, user_entries());
  EXPECT_TRUE(app.undo_stack.empty());
  expect_status(StatusKind::info, "ready");
}

}  // namespace
}  // namespace korrimand::studio::rail_test
