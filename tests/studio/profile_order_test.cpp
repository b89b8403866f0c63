// Studio's profile edits carry every profile link with its profile, wherever the link sits: a
// toggle's branches, a sequence's steps, an alternate's tap, in every profile. Links are read the
// way the deck reads them, by position in the profile order of the saved files.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "profile/profiles_folder.h"
#include "studio/rail_edits.h"
#include "studio/session.h"
#include "studio/studio_fixture.h"

namespace korrimand::studio::links_test {
namespace {

using edits_test::page_json;
using edits_test::profile_json;
using edits_test::StudioFolders;
using Names = std::vector<std::string>;

// Profile order: default, code, outlook, zed. The default's first tile links from a toggle's two
// branches, a sequence step and an alternate; zed's first tile links back to default and to outlook.
StudioApp open_linked(const StudioFolders& folders) {
  const auto* const linking_tile = R"({"label": "go",
      "tap": {"type": "toggle", "state": "toggle.x", "on": {"type": "goto_profile", "profile": 2},
              "off": {"type": "goto_profile", "profile": 3}},
      "hold": {"type": "sequence", "steps": [{"type": "key", "chord": "a"}, {"type": "goto_profile", "profile": 1}]},
      "when": [{"cond": {"type": "app_is", "app": "x.exe"}, "tap": {"type": "goto_profile", "profile": 2}}]})";
  folders.write_profile("default.json", profile_json("default", {fmt::format("[{}]", linking_tile)}));
  folders.write_profile("code.json", profile_json("code", {page_json(1, 1)}));
  folders.write_profile("outlook.json", profile_json("outlook", {page_json(1, 1)}));
  folders.write_profile("zed.json", profile_json("zed", {R"([{"tap": {"type": "goto_profile", "profile": 0},
                                              "hold": {"type": "goto_profile", "profile": 2}}])"}));
  return folders.open();
}

void commit_name(StudioApp& app, std::size_t index, const std::string& name) {
  app.selection.profile = index;
  edit_text(app, TextField::name, name);
  commit_text_edit(app);
}

class ProfileLinkEdits : public edits_test::EditsTest {
 protected:
  ProfileLinkEdits() : EditsTest(open_linked) {}

  // The names the links lead to, in the order the deck would count them: the default's toggle on,
  // toggle off, sequence step and alternate, then zed's tap and hold.
  [[nodiscard]] Names link_targets() const {
    auto ordered = app.profiles;
    sort_profiles(ordered);
    const auto name_at = [&](std::uint8_t position) {
      return position < ordered.size() ? ordered[position].name : std::string("(gone)");
    };
    const auto& linking = profile(ordered, "default").pages[0][0];
    const auto& back = profile(ordered, "zed").pages[0][0];
    return {name_at(linking.tap.on->profile),
            name_at(linking.tap.off->profile),
            name_at(linking.hold.steps.at(1).profile),
            name_at(linking.when.at(0).tap->profile),
            name_at(back.tap.profile),
            name_at(back.hold.profile)};
  }

 private:
  static const Profile& profile(const std::vector<Profile>& profiles, const std::string& name) {
    for (const auto& candidate : profiles) {
      if (candidate.name == name) return candidate;
    }
    ADD_FAILURE() << "no profile " << name;
    return profiles.front();
  }
};

TEST_F(ProfileLinkEdits, EveryLinkKeepsItsProfile) {
  ASSERT_EQ(link_targets(), (Names{"outlook", "zed", "code", "outlook", "default", "outlook"}));
  struct Case {
    const char* what;
    std::function<void(StudioApp&)> edit;
    Names targets;
  };
  const Case cases[] = {
      {"added, then named to sort before the others",
       [](StudioApp& edited) {
         add_profile(edited);
         commit_name(edited, edited.selection.profile, "abc");
       },
       {"outlook", "zed", "code", "outlook", "default", "outlook"}},
      {"duplicated",
       [](StudioApp& edited) { duplicate_profile(edited, 1); },
       {"outlook", "zed", "code", "outlook", "default", "outlook"}},
      {"renamed past another",
       [](StudioApp& edited) { commit_name(edited, 1, "pad"); },
       {"outlook", "zed", "pad", "outlook", "default", "outlook"}},
      {"deleted",
       [](StudioApp& edited) { delete_profile(edited, 2); },
       {"(gone)", "zed", "code", "(gone)", "default", "(gone)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app = open_linked(folders);
    c.edit(app);
    EXPECT_EQ(link_targets(), c.targets);
  }
}

}  // namespace
}  // namespace korrimand::studio::links_test
