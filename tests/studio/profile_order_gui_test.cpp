// Profile links made through Studio's frame keep their profile while profiles are added, renamed,
// given a title rule or deleted: the "To profile" chooser and the card the deck reads name the same
// profile, and a link whose profile was deleted shows "(gone)" and is refused.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <fmt/format.h>

#include "compile/compiler.h"
#include "profile/profiles_folder.h"
#include "studio/gui_driver.h"
#include "studio/session.h"
#include "studio/studio_fixture.h"
#include "studio/studio_start.h"
#include "studio/studio_window.h"
#include "support/scratch_dir.h"
#include "vdeck/config_reader.h"
#include "studio/stand_in_textures.h"

namespace korrimand::studio::links_gui_test {
namespace {

using test::GuiDriver;

// "default", "code", "outlook" and "zed", one page each; nothing links anywhere yet.
class ProfileLinks : public ::testing::Test {
 public:
  void SetUp() override {
    std::vector<Profile> profiles;
    for (const auto* name : {"default", "code", "outlook", "zed"}) {
      profiles.push_back(edits_test::profile_labelled_by_place(name, 1));
    }
    ASSERT_TRUE(save_profiles(profiles_folder(), profiles));
    app_ = open_studio(scratch_.path(), profiles_folder());
    view_ = make_studio_view(test::stand_in_textures());
    // Tall enough that the tile's editors and the rail's rows are on screen without scrolling.
    driver_.emplace([this](const platform::GuiEvents& events) { return studio_frame(app_, view_, events); },
                    ImVec2(1340, 4000));
    driver_->run_frames(2);
  }

  std::filesystem::path profiles_folder() const { return scratch_.path() / "profiles"; }
  GuiDriver& gui() { return *driver_; }

  // Makes tile 1 of the default profile a "go to profile" tile for `target`.
  void link_first_tile_to(std::string_view target) {
    show_linking_tile();
    ASSERT_TRUE(gui().click_item("Tap kind"));
    ASSERT_TRUE(gui().click_item("Tap kind: profile"));
    ASSERT_TRUE(gui().click_item("Tap To profile"));
    ASSERT_TRUE(gui().click_item(fmt::format("Tap To profile: {}", target)));
  }

  void show_linking_tile() {
    ASSERT_TRUE(gui().click_item("profile default"));
    ASSERT_TRUE(gui().click_item("page 1 tile 1"));
  }

  // What the chooser of tile 1 of the default profile shows.
  std::string chooser_shows() {
    show_linking_tile();
    for (const auto& profile : app_.profiles) {
      if (gui().item(fmt::format("Tap To profile shows {}", profile.name))) return profile.name;
    }
    return gui().item("Tap To profile shows (gone)") ? "(gone)" : "nothing";
  }

  // Saves through the frame, reads the folder as the daemon does, compiles it and asks the card
  // which profile tile 1 of the first profile opens.
  std::string deck_opens() {
    gui().click(ImVec2(5, 3900));
    gui().press("Ctrl+S");
    auto profiles = load_profiles(profiles_folder());
    if (!profiles) return "unreadable: " + profiles.error().render();
    const auto config = compile(*profiles, profiles_folder(), 4, 3, CompileOptions{{0, true}, no_chord_translation});
    if (!config) {
      const auto why = config.error().render();
      return why.find("pointing at profile") != std::string::npos ? "refused: no such profile" : "refused: " + why;
    }
    const auto card = vdeck::read_config(config->image);
    if (!card) return "unreadable card: " + card.error().render();
    const auto tap = card->tap(0, 0, 0);
    if ((tap.kind & 0x7f) != static_cast<std::uint8_t>(card::ActionKind::goto_profile)) return "no profile link";
    return std::string(card->profiles.at(tap.arg).name_text());
  }

  void add_profile_named(std::string_view name) {
    ASSERT_TRUE(gui().click_item("+ profile"));
    rename_selected(name);
  }
  void rename(std::string_view profile, std::string_view name) {
    ASSERT_TRUE(gui().click_item(fmt::format("profile {}", profile)));
    rename_selected(name);
  }
  void rename_selected(std::string_view name) { type_and_leave("Name", name); }
  void give_title_rule(std::string_view profile, std::string_view title) {
    ASSERT_TRUE(gui().click_item(fmt::format("profile {}", profile)));
    type_and_leave("Title has", title);
  }
  void delete_profile_row(std::string_view profile) {
    ASSERT_TRUE(gui().right_click_item(fmt::format("profile {}", profile)));
    ASSERT_TRUE(gui().click_item("Delete"));
  }

  test::ScratchDir scratch_;
  StudioApp app_;
  StudioView view_;
  std::optional<GuiDriver> driver_;

 private:
  // Types into a profile field and clicks away, which commits it.
  void type_and_leave(std::string_view field, std::string_view text) {
    ASSERT_TRUE(gui().click_item(field));
    gui().press("Ctrl+A");
    gui().type(text);
    gui().click(ImVec2(5, 3900));
  }
};

struct LinkCase {
  const char* name;
  const char* linked;                       // the profile chosen before the edits
  std::function<void(ProfileLinks&)> edit;  // what the user does to the profiles afterwards
  const char* shown;                        // what the chooser shows after them
  const char* opened;                       // what the deck opens
};

void PrintTo(const LinkCase& link_case, std::ostream* out) { *out << link_case.name; }

class ProfileLinkCases : public ProfileLinks, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ProfileLinkCases, TheChooserShowsWhatTheDeckOpens) {
  const auto& the_case = GetParam();
  if (*the_case.linked != '\0') link_first_tile_to(the_case.linked);
  the_case.edit(*this);
  EXPECT_EQ(chooser_shows(), the_case.shown);
  EXPECT_EQ(deck_opens(), the_case.opened);
}

const LinkCase link_cases[] = {
    // A new profile first shows up between the others, where profile order puts it.
    {"ChosenAfterAddingAndRenaming", "",
     [](ProfileLinks& t) {
       t.add_profile_named("gimp");
       t.link_first_tile_to("gimp");
     },
     "gimp", "gimp"},
    {"AProfileAddedBeforeIt", "outlook", [](ProfileLinks& t) { t.add_profile_named("gimp"); }, "outlook", "outlook"},
    {"ARenameThatPassesIt", "outlook", [](ProfileLinks& t) { t.rename("code", "pad"); }, "outlook", "outlook"},
    {"ItsOwnRename", "code", [](ProfileLinks& t) { t.rename("code", "xcode"); }, "xcode", "xcode"},
    {"ATitleRuleMovesIt", "zed", [](ProfileLinks& t) { t.give_title_rule("zed", "Docs"); }, "zed", "zed"},
    {"AProfileDeletedBeforeIt", "outlook", [](ProfileLinks& t) { t.delete_profile_row("code"); }, "outlook", "outlook"},
    {"ItsProfileDeleted", "outlook", [](ProfileLinks& t) { t.delete_profile_row("outlook"); }, "(gone)",
     "refused: no such profile"},
    // A profile added later does not take over a link whose profile is gone.
    {"GoneStaysGone", "outlook",
     [](ProfileLinks& t) {
       t.delete_profile_row("outlook");
       t.add_profile_named("aaa");
       t.add_profile_named("yak");
       t.add_profile_named("zzz");
     },
     "(gone)", "refused: no such profile"},
};

INSTANTIATE_TEST_SUITE_P(Edits, ProfileLinkCases, ::testing::ValuesIn(link_cases),
                         [](const testing::TestParamInfo<LinkCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(ProfileLinks, UndoingADeleteBringsTheLinkBack) {
  link_first_tile_to("outlook");
  delete_profile_row("code");
  delete_profile_row("outlook");
  ASSERT_EQ(chooser_shows(), "(gone)");
  gui().press("Ctrl+Z");
  EXPECT_EQ(chooser_shows(), "outlook");
  gui().press("Ctrl+Z");
  EXPECT_EQ(chooser_shows(), "outlook");
  EXPECT_EQ(deck_opens(), "outlook");
}

TEST_F(ProfileLinks, TheRailListsProfilesInTheOrderTheDeckCounts) {
  add_profile_named("gimp");
  EXPECT_EQ(edits_test::names_of(app_.profiles),
            (std::vector<std::string>{"default", "code", "gimp", "outlook", "zed"}));
  const auto gimp = gui().item("profile gimp");
  const auto outlook = gui().item("profile outlook");
  ASSERT_TRUE(gimp && outlook);
  EXPECT_LT(gimp->min.y, outlook->min.y);
  EXPECT_EQ(app_.profiles[app_.selection.profile].name, "gimp") << "the selection follows the profile it was on";
}

}  // namespace
}  // namespace korrimand::studio::links_gui_test
