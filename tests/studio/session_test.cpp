/*
 * Tests the studio session: opening a profiles folder into a StudioApp, the undo and redo stacks,
 * typed text that waits in a pending edit until it is committed, saving only the profiles that
 * changed, refusing to save while a background job holds the deck, status messages that fade, and
 * the text shown for the deck. Each fixture test first writes two profiles, "default" and "code",
 * each with two twelve-tile pages, into a scratch folder and opens the studio on it, so every test
 * starts with nothing unsaved and a "ready" status. A document edit follows one order:
 * record_undo, then the change to the profiles, then refresh_unsaved. Two parameterised suites run
 * text edits and deck states from tables of cases.
 */
#include "studio/session.h"

#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "profile/profiles_folder.h"
#include "profile/settings.h"
#include "studio/deck_jobs.h"
#include "studio/rail_edits.h"
#include "studio/stage_edits.h"
#include "studio/studio_start.h"
#include "support/scratch_dir.h"

namespace korrimand::studio {
namespace {

using test::ScratchDir;

// Labels each cell with the prefix and its one-based index, so labelled_page("A") gives "A1"
// through "A12". Tests read these labels back to tell which cell was changed or restored.
Page labelled_page(std::string_view prefix, std::size_t tiles = 12) {
  Page page(tiles);
  for (std::size_t index = 0; index < tiles; ++index) page[index].label = fmt::format("{}{}", prefix, index + 1);
  return page;
}

// Both pages are labelled, "A" and "B". The profile sets nothing else, so its match list and title
// match start empty.
Profile two_page_profile(std::string name) {
  Profile profile;
  profile.name = std::move(name);
  profile.pages = {labelled_page("A"), labelled_page("B")};
  return profile;
}

class StudioSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saving has to succeed before the studio opens. Otherwise an empty folder would open on the
    // built-in default profile, and every later check would test the wrong document.
    ASSERT_TRUE(save_profiles(profiles_folder(), {two_page_profile("default"), two_page_profile("code")}));
    app_ = open_studio(dir_.path(), profiles_folder());
  }
  // The profiles folder sits inside the scratch directory. That directory is also the folder
  // open_studio reads its settings from, because load_settings(dir_.path()) later sees the grid
  // there.
  std::filesystem::path profiles_folder() const { return dir_.path() / "profiles"; }
  // Looks for the file name that profile_file derives from the profile name inside the profiles
  // folder.
  bool profile_file_exists(std::string_view name) const {
    return std::filesystem::exists(profile_file(profiles_folder(), name));
  }
  // One document edit the way the stage makes them: the undo step first, then the change.
  void edit_label(std::size_t tile, std::string label) {
    // The undo label numbers tiles from one, so index 2 records "edited tile 3". The undo and redo
    // tests expect that text.
    record_undo(app_, fmt::format("edited tile {}", tile + 1));
    app_.profiles[0].pages[0][tile].label = std::move(label);
    // Called after the change so that the unsaved flag matches the edited document.
    refresh_unsaved(app_);
  }

  // dir_ is declared before app_, so the scratch directory is built first and destroyed after the
  // app.
  ScratchDir dir_;
  StudioApp app_;
};

TEST_F(StudioSession, StartsFromTheFolderWithNothingUnsaved) {
  ASSERT_EQ(app_.profiles.size(), 2u);
  EXPECT_EQ(app_.profiles[0].name, "default");
  EXPECT_FALSE(app_.unsaved);
  EXPECT_FALSE(app_.load_error);
  EXPECT_EQ(app_.status.kind, StatusKind::info);
  EXPECT_EQ(app_.status.text, "ready");
}

// This scratch directory has no profiles subfolder at all. The studio then falls back to a single
// profile named "default" that has at least one page, and it counts as saved.
TEST_F(StudioSession, AnEmptyFolderStartsWithTheBuiltInDefaultProfile) {
  ScratchDir empty;
  const auto app = open_studio(empty.path(), empty.path() / "profiles");
  ASSERT_EQ(app.profiles.size(), 1u);
  EXPECT_EQ(app.profiles[0].name, "default");
  EXPECT_FALSE(app.profiles[0].pages.empty());
  EXPECT_FALSE(app.unsaved);
}

TEST_F(StudioSession, AFolderThatDoesNotReadBlocksSavingAndSyncing) {
  // The only file in the folder is not valid JSON. That is enough to set load_error and put an
  // error in the status.
  dir_.write("broken/bad.json", "{ not json");
  auto app = open_studio(dir_.path(), dir_.path() / "broken");
  ASSERT_TRUE(app.load_error);
  EXPECT_EQ(app.status.kind, StatusKind::error);
  EXPECT_TRUE(app.status.text.starts_with("the profiles folder did not read: ")) << app.status.text;

  // Renames the profile directly, with no undo step, so that save has something it would write.
  // The test only checks that the save is refused, that no file appears under the new name and
  // that the unreadable file keeps its bytes.
  app.profiles[0].name = "other";
  save(app);
  EXPECT_TRUE(app.status.text.starts_with("the profiles folder did not read, so saving would write over it: "))
      << app.status.text;
  EXPECT_FALSE(std::filesystem::exists(profile_file(dir_.path() / "broken", "other")));
  EXPECT_EQ(dir_.read("broken/bad.json"), "{ not json");
}

TEST_F(StudioSession, ALibraryThatDoesNotReadIsReportedAndLeftEmpty) {
  // A truncated library.json sits beside the readable profiles. The profiles still load, but the
  // library stays empty and its error takes the status.
  dir_.write("profiles/library.json", "[1,");
  const auto app = open_studio(dir_.path(), profiles_folder());
  EXPECT_TRUE(app.user_library.empty());
  EXPECT_EQ(app.status.kind, StatusKind::error);
  EXPECT_TRUE(app.status.text.starts_with("library.json did not read: ")) << app.status.text;
}

TEST_F(StudioSession, ThirtyThreeEditsKeepThirtyTwoSteps) {
  // Makes one edit more than the stack holds. The labels go v1 through v33, and recording the 33rd
  // step drops the oldest one, A1 to v1.
  for (int edit = 0; edit < 33; ++edit) edit_label(0, fmt::format("v{}", edit + 1));
  EXPECT_EQ(app_.undo_stack.size(), max_undo_steps);
  // Undoing every remaining step leaves the result of that dropped first edit, "v1", because no
  // step reaches back to "A1".
  for (std::size_t step = 0; step < max_undo_steps; ++step) undo(app_);
  // The first edit fell off the stack: its result stays.
  EXPECT_EQ(app_.profiles[0].pages[0][0].label, "v1");
  // With the undo stack empty, undo changes only the status. Every undone step now waits on the
  // redo stack.
  undo(app_);
  EXPECT_EQ(app_.status.text, "nothing to undo");
  EXPECT_EQ(app_.redo_stack.size(), max_undo_steps);
}

TEST_F(StudioSession, UndoAndRedoRestoreTheDocumentAndSayWhat) {
  edit_label(2, "first");
  edit_label(2, "second");
  EXPECT_TRUE(app_.unsaved);

  // After one undo, the undo top and the redo top both describe a tile 3 edit, so both hover texts
  // name "edited tile 3".
  undo(app_);
  EXPECT_EQ(app_.profiles[0].pages[0][2].label, "first");
  EXPECT_EQ(app_.status.kind, StatusKind::ok);
  EXPECT_EQ(app_.status.text, "undid: edited tile 3");
  EXPECT_EQ(redo_hover(app_), "Ctrl+Y - redo: edited tile 3");
  EXPECT_EQ(undo_hover(app_), "Ctrl+Z - undo: edited tile 3");

  // The second undo brings back "A3", the saved text, and unsaved turns false. This shows that
  // unsaved follows whether the document matches what was saved, not whether undo steps remain.
  undo(app_);
  EXPECT_EQ(app_.profiles[0].pages[0][2].label, "A3");
  EXPECT_FALSE(app_.unsaved) << "back to the saved text";
  EXPECT_EQ(undo_hover(app_), "nothing to undo");

  redo(app_);
  redo(app_);
  EXPECT_EQ(app_.profiles[0].pages[0][2].label, "second");
  EXPECT_EQ(app_.status.text, "redid: edited tile 3");
  // A third redo finds the redo stack empty and only sets the status.
  redo(app_);
  EXPECT_EQ(app_.status.text, "nothing to redo");
}

TEST_F(StudioSession, AnEditAfterAnUndoEmptiesTheRedoStack) {
  edit_label(0, "one");
  undo(app_);
  ASSERT_EQ(app_.redo_stack.size(), 1u);
  // Any new step recorded after an undo throws away the steps that could have been redone.
  edit_label(1, "two");
  EXPECT_TRUE(app_.redo_stack.empty());
}

TEST_F(StudioSession, UndoAcrossAGridChangeRestoresTheShapeAndTheSelection) {
  // The grid change as the device menu makes it: 4x3 pages reflowed onto 2x1 pages.
  app_.selection = Selection{1, 1, 5};
  // The step is recorded while the grid is still 4x3 with two pages per profile. Undo restores
  // that shape along with the profiles.
  record_undo(app_, "changed the grid");
  auto reflowed = app_.profiles;
  for (auto& profile : reflowed) {
    profile.pages.clear();
    // Twelve pages of two cells each, matching the 2x1 grid set next.
    for (int page = 0; page < 12; ++page) profile.pages.push_back(labelled_page("R", 2));
  }
  app_.profiles = reflowed;
  app_.grid = GridRaw{2, 1};
  // The settings grid is kept equal to the app grid. Undo and redo are expected to write the
  // restored shape back through settings, which load_settings reads from device.json.
  app_.settings.grid = app_.grid;
  // This is the selection at the moment of the change. Redo is expected to bring back this one,
  // page 11 tile 1, rather than the earlier one.
  app_.selection = Selection{1, 11, 1};

  undo(app_);
  EXPECT_EQ(app_.grid, (GridRaw{4, 3}));
  EXPECT_EQ(load_settings(dir_.path()).grid, (GridRaw{4, 3})) << "the shape reaches device.json";
  EXPECT_EQ(app_.profiles[1].pages.size(), 2u);
  EXPECT_EQ(app_.selection, (Selection{1, 1, 5})) << "the selection of the restored document";

  redo(app_);
  EXPECT_EQ(app_.grid, (GridRaw{2, 1}));
  EXPECT_EQ(load_settings(dir_.path()).grid, (GridRaw{2, 1}));
  EXPECT_EQ(app_.profiles[1].pages.size(), 12u);
  EXPECT_EQ(app_.selection, (Selection{1, 11, 1}));
}

TEST_F(StudioSession, UndoCancelsADragAndAPendingEdit) {
  edit_label(0, "x");
  // A drag and a typed title are both left in flight. The undo must end both, leaving the drag as
  // monostate and no pending edit.
  start_tile_drag(app_, TileSlot{0, 1});
  edit_text(app_, TextField::title, "main.rs");
  undo(app_);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app_.drag));
  EXPECT_FALSE(app_.pending_edit);
}

// One typed value for one field. committed says whether commit_text_edit should record a step, and
// message is then both the status text and the undo label.
struct TextEditCase {
  const char* name;
  TextField field;
  const char* typed;
  bool committed;
  const char* message;  // the status and undo label when committed
};

// Inherits the session fixture, so each case starts from the two saved profiles.
class StudioTextEdits : public StudioSession, public ::testing::WithParamInterface<TextEditCase> {};

TEST_P(StudioTextEdits, CommitOnlyAcceptableChangedText) {
  const auto& example = GetParam();
  // Selects the "code" profile, so renames are checked against "default" for collisions.
  app_.selection.profile = 1;
  const auto before = app_.profiles[1];
  edit_text(app_, example.field, example.typed);
  EXPECT_EQ(app_.profiles[1], before) << "typing does not touch the document";
  commit_text_edit(app_);
  EXPECT_FALSE(app_.pending_edit);
  // A refused or unchanged value is dropped at commit. The profile stays as it was and no undo
  // step is recorded.
  if (!example.committed) {
    EXPECT_EQ(app_.profiles[1], before);
    EXPECT_TRUE(app_.undo_stack.empty());
    return;
  }
  ASSERT_EQ(app_.undo_stack.size(), 1u);
  EXPECT_EQ(app_.undo_stack.back().label, example.message);
  EXPECT_EQ(app_.status.text, example.message);
  EXPECT_TRUE(app_.unsaved);
}

// Cases: " editor " is trimmed and accepted. "code" is unchanged, so it is dropped.
// "abcdefghijklm" is 13 bytes, one past the twelve allowed. "DEFAULT" collides with "default" when
// case is ignored. "a/b" holds a slash. " , " splits to no programs, the same as the profile's
// empty match list, so nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Fields, StudioTextEdits,
    ::testing::Values(TextEditCase{"Rename", TextField::name, " editor ", true, "renamed code to editor"},
                      TextEditCase{"SameName", TextField::name, "code", false, ""},
                      TextEditCase{"ThirteenBytes", TextField::name, "abcdefghijklm", false, ""},
                      TextEditCase{"TakenIgnoringCase", TextField::name, "DEFAULT", false, ""},
                      TextEditCase{"Slash", TextField::name, "a/b", false, ""},
                      TextEditCase{"Programs", TextField::programs, " code.exe , ,devenv.exe ", true,
                                   "changed which programs pick code"},
                      TextEditCase{"ProgramsUnchanged", TextField::programs, " , ", false, ""},
                      TextEditCase{"Title", TextField::title, "main.rs", true, "changed the title match for code"}),
    [](const testing::TestParamInfo<TextEditCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(StudioSession, ProgramsAreSplitAtCommasAndTrimmed) {
  // The selection is still profile 0, so this sets the match list of "default".
  edit_text(app_, TextField::programs, " code.exe , ,devenv.exe ");
  commit_text_edit(app_);
  // Splitting " code.exe , ,devenv.exe " at commas and trimming each piece drops the empty piece
  // between the two commas.
  EXPECT_EQ(app_.profiles[0].match, (std::vector<std::string>{"code.exe", "devenv.exe"}));
  // The field shows the list joined with ", ", so what the user sees after a commit is the
  // normalised text.
  EXPECT_EQ(text_field_value(app_.profiles[0], TextField::programs), "code.exe, devenv.exe");
}

TEST_F(StudioSession, AnUnacceptableNameSaysWhyAndKeepsTheOldName) {
  app_.selection.profile = 1;
  edit_text(app_, TextField::name, "abcdefghijklm");
  // The problem is reported while the text is still pending, before any commit.
  EXPECT_EQ(pending_edit_problem(app_), "twelve characters at most: the deck packs the name into 12 bytes");
  // The save does not carry the refused name into the document. The profile keeps "code" and no
  // file is written under the typed name.
  save(app_);
  EXPECT_EQ(app_.profiles[1].name, "code");
  EXPECT_FALSE(profile_file_exists("abcdefghijklm"));
}

TEST_F(StudioSession, UndoWhileTypingCommitsTheTextThenUndoesIt) {
  edit_label(0, "x");
  edit_text(app_, TextField::title, "main.rs");
  // While text is pending, the undo hover names the typing rather than the label edit on top of
  // the stack.
  EXPECT_EQ(undo_hover(app_), "Ctrl+Z - undo: what you are typing");
  // Undo first commits the pending title as its own step and then undoes just that step. The title
  // match goes back to empty, and the earlier label edit stays.
  undo(app_);
  EXPECT_EQ(app_.profiles[0].match_title, "");
  EXPECT_EQ(app_.status.text, "undid: changed the title match for default");
  EXPECT_EQ(app_.profiles[0].pages[0][0].label, "x") << "only the typed step is undone";
}

TEST_F(StudioSession, SavingARenamedProfileRemovesItsOldFile) {
  app_.selection.profile = 1;
  edit_text(app_, TextField::name, "editor");
  // The rename is never committed by hand. save commits the acceptable pending text itself, writes
  // "editor" and deletes the file of the old name.
  save(app_);
  EXPECT_EQ(app_.status.kind, StatusKind::ok);
  EXPECT_EQ(app_.status.text, "saved 1 profile(s), removed 1 renamed file(s)");
  EXPECT_TRUE(profile_file_exists("editor"));
  EXPECT_FALSE(profile_file_exists("code"));
  EXPECT_FALSE(app_.unsaved);

  edit_label(0, "y");
  // After a plain label edit to "default", only that profile is written and no removal is
  // reported.
  save(app_);
  EXPECT_EQ(app_.status.text, "saved 1 profile(s)");
}

// A profile file written by hand, with a key the reader ignores: a save must not touch it unless
// the user changed that profile.
constexpr std::string_view hand_written_code = R"({"name": "code", "note": "kept by hand",
 "pages": [[{"label": "build"}, {"label": "run"}]]}
)";

// One change made to a freshly opened studio. unsaved is the expected count of unsaved profiles,
// and code_rewritten says whether code.json must change on disk.
struct SaveCase {
  const char* name;
  std::function<void(StudioApp&)> edit;
  std::size_t unsaved;  // as the unsaved-changes dialog counts them
  const char* status;
  bool code_rewritten;
};

// Does the same as the fixture's edit_label, but on tile 1 of any profile, as a free function the
// case lambdas can call.
void relabel(StudioApp& app, std::size_t profile, std::string label) {
  record_undo(app, "edited tile 1");
  app.profiles[profile].pages[0][0].label = std::move(label);
  refresh_unsaved(app);
}

TEST(StudioSave, WritesOnlyTheProfilesThatChanged) {
  // "default deleted" still counts as one unsaved change and saves nothing. Its file is reported
  // under removed renamed files. Only "both edited" changes the hand-written code.json.
  const SaveCase cases[] = {
      {"nothing changed", [](StudioApp&) {}, 0, "saved 0 profile(s)", false},
      {"a tile of default", [](StudioApp& app) { relabel(app, 0, "new"); }, 1, "saved 1 profile(s)", false},
      {"default renamed",
       [](StudioApp& app) {
         // The selection starts on profile 0, so this renames "default" to "main".
         edit_text(app, TextField::name, "main");
         commit_text_edit(app);
       },
       1, "saved 1 profile(s), removed 1 renamed file(s)", false},
      {"a profile added", [](StudioApp& app) { add_profile(app); }, 1, "saved 1 profile(s)", false},
      {"default deleted", [](StudioApp& app) { delete_profile(app, 0); }, 1,
       "saved 0 profile(s), removed 1 renamed file(s)", false},
      {"both edited",
       [](StudioApp& app) {
         relabel(app, 0, "new");
         relabel(app, 1, "new");
       },
       2, "saved 2 profile(s)", true},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.name);
    ScratchDir dir;
    const auto folder = dir.path() / "profiles";
    // "default" is written by the program, while code.json is written by hand with an extra "note"
    // key. If code.json still matches byte for byte after the save, the file was not rewritten.
    ASSERT_TRUE(save_profiles(folder, {two_page_profile("default")}));
    dir.write("profiles/code.json", hand_written_code);
    auto app = open_studio(dir.path(), folder);
    // Profile 0 is "default" and profile 1 is "code". The later read of at(1) depends on that
    // order.
    ASSERT_EQ(app.profiles.size(), 2u);

    example.edit(app);
    EXPECT_EQ(unsaved_profile_count(app), example.unsaved);
    // The unsaved flag is true exactly when at least one profile counts as unsaved.
    EXPECT_EQ(app.unsaved, example.unsaved > 0);
    save(app);
    EXPECT_EQ(app.status.text, example.status);
    EXPECT_FALSE(app.unsaved);
    if (example.code_rewritten) {
      EXPECT_EQ(load_profiles(folder)->at(1).pages[0][0].label, "new");
    } else {
      EXPECT_EQ(dir.read("profiles/code.json"), hand_written_code);
    }
  }
}

TEST_F(StudioSession, ACaseOnlyRenameKeepsTheNewFile) {
  app_.selection.profile = 1;
  // Changes only the case of the name. Whether or not the file system folds case, the file under
  // the new name has to remain, and the folder must still read back as two profiles.
  edit_text(app_, TextField::name, "Code");
  save(app_);
  EXPECT_TRUE(profile_file_exists("Code"));
  auto reread = load_profiles(profiles_folder());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->size(), 2u);
}

TEST_F(StudioSession, SavingIsBlockedWhileAJobHoldsTheDeck) {
  auto [sender, receiver] = make_channel<JobMessage>();
  // A sync job is built on the receiving end of a fresh channel. Its presence is what makes the
  // next save refuse.
  app_.job.emplace(BackgroundJob{JobKind::sync, true, {}, std::move(receiver)});
  edit_label(0, "busy");
  save(app_);
  EXPECT_EQ(app_.status.kind, StatusKind::error);
  EXPECT_EQ(app_.status.text, "the deck is still busy with the last request");
  // The refused save keeps the edit marked unsaved.
  EXPECT_TRUE(app_.unsaved);

  // Sends a final ok status. drain_job takes it, shows its text and clears the job, after which
  // the same save goes through.
  sender.send(JobMessage{StatusMessage{StatusKind::ok, "synced 3 changed icon(s) to the deck", Clock::now()}, {}, true});
  drain_job(app_);
  EXPECT_FALSE(app_.job);
  EXPECT_EQ(app_.status.text, "synced 3 changed icon(s) to the deck");
  save(app_);
  EXPECT_EQ(app_.status.text, "saved 1 profile(s)");
}

TEST_F(StudioSession, ASaveThatFailsKeepsTheChangesUnsaved) {
  edit_label(0, "lost?");
  // A plain file now sits where the profiles folder was. Writing profile files there has to fail.
  std::filesystem::remove_all(profiles_folder());
  dir_.write("profiles", "a file where the folder was");
  save(app_);
  EXPECT_EQ(app_.status.kind, StatusKind::error);
  EXPECT_TRUE(app_.status.text.starts_with("save failed: ")) << app_.status.text;
  // The failure leaves unsaved set, so the edit is not reported as saved.
  EXPECT_TRUE(app_.unsaved);
}

TEST_F(StudioSession, SyncWithACompileErrorSavesFirstAndStops) {
  record_undo(app_, "edited tile 1");
  // Profile "default" has two pages, so page index 9 is out of range. The error shows it one-based
  // as "page 10 of 2".
  app_.profiles[0].pages[0][0].tap.type = ActionType::goto_page;
  app_.profiles[0].pages[0][0].tap.page = 9;
  refresh_unsaved(app_);
  // sync saves first, which clears unsaved. Compiling then fails, so no job is started.
  sync(app_, false);
  EXPECT_EQ(app_.status.kind, StatusKind::error);
  EXPECT_EQ(app_.status.text,
            "compile failed: profile default, page 1, tile 1 \"A1\": profile default has a tile pointing at page 10 of 2");
  EXPECT_FALSE(app_.unsaved) << "the files were saved before compiling";
  EXPECT_FALSE(app_.job) << "nothing goes to the deck";
}

TEST_F(StudioSession, AnOkMessageFadesToReady) {
  set_status(app_, StatusKind::ok, "saved 2 profile(s)");
  const auto at = app_.status.at;
  // An ok message is still shown 5 seconds after it was set and has become "ready" by 7 seconds.
  // An error is still shown after 5 minutes.
  EXPECT_EQ(shown_status(app_, at + std::chrono::seconds(5)).text, "saved 2 profile(s)");
  const auto faded = shown_status(app_, at + std::chrono::seconds(7));
  EXPECT_EQ(faded.text, "ready");
  EXPECT_EQ(faded.kind, StatusKind::info);
  set_status(app_, StatusKind::error, "save failed: x");
  EXPECT_EQ(shown_status(app_, app_.status.at + std::chrono::minutes(5)).text, "save failed: x");
}

// seen is what the deck reported, with an empty second field unless it gave an incompatibility
// reason. carried is an optional version that the deck's version is compared with.
struct DeckTextCase {
  const char* name;
  DeckSeen seen;
  std::optional<Version> carried;
  StatusKind kind;
  const char* text;
};

class StudioDeckText : public ::testing::TestWithParam<DeckTextCase> {};

TEST_P(StudioDeckText, SaysWhatIsKnownOfTheDeck) {
  const auto& example = GetParam();
  const auto [kind, text] = deck_status_text(example.seen, example.carried);
  EXPECT_EQ(kind, example.kind);
  EXPECT_EQ(text, example.text);
}

// With no deck seen, the text is info whatever is carried. An equal version is ok. An older deck
// gets a warning that names the carried version. No carried version gives plain ok. A non-empty
// incompatibility reason gives "incompatible" in place of any version offer.
INSTANTIATE_TEST_SUITE_P(
    States, StudioDeckText,
    ::testing::Values(
        DeckTextCase{"NoDeck", DeckSeen{}, Version{0, 2, 1}, StatusKind::info, "no deck connected"},
        DeckTextCase{"Current", DeckSeen{Version{0, 2, 1}, ""}, Version{0, 2, 1}, StatusKind::ok, "deck 0.2.1"},
        DeckTextCase{"Older", DeckSeen{Version{0, 1, 9}, ""}, Version{0, 2, 1}, StatusKind::warning,
                     "deck 0.1.9 - 0.2.1 available"},
        DeckTextCase{"NothingCarried", DeckSeen{Version{0, 1, 9}, ""}, std::nullopt, StatusKind::ok, "deck 0.1.9"},
        DeckTextCase{"Incompatible", DeckSeen{Version{0, 1, 0}, "protocol 2, this program speaks 3"}, Version{0, 2, 1},
                     StatusKind::warning, "deck 0.1.0 - incompatible"}),
    [](const testing::TestParamInfo<DeckTextCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace korrimand::studio
