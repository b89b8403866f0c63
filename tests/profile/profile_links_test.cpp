#include "profile/profile_links.h"

#include <gtest/gtest.h>

#include "support/action_specs.h"

namespace korrimand {
namespace {

// A profile of one tile that links from its tap, its hold's toggle branch and a step of its
// alternate's sequence.
Profile linking_profile(std::string name, std::uint8_t tap, std::uint8_t branch, std::uint8_t step) {
  TileSpec tile;
  tile.tap = test::goto_profile_action(tap);
  tile.hold = test::toggle_action("toggle.x", test::goto_profile_action(branch));
  tile.when.push_back(Variant{.tap = test::sequence_action({test::key_action("a"), test::goto_profile_action(step)})});
  return Profile{.name = std::move(name), .pages = {Page{tile}}};
}

std::vector<std::uint8_t> profile_links_of(const Profile& profile) {
  const auto& tile = profile.pages.at(0).at(0);
  return {tile.tap.profile, tile.hold.on->profile, tile.when.at(0).tap->steps.at(1).profile};
}

std::vector<std::string> names_in_order(const std::vector<Profile>& profiles) {
  std::vector<std::string> names;
  for (const auto& profile : profiles) names.push_back(profile.name);
  return names;
}

TEST(ReorderKeepingLinks, AnAddedProfileTakesItsPlaceAndLinksFollowTheirProfiles) {
  // Before: default, zed. "abc" is new and sorts between them.
  std::vector<Profile> profiles = {linking_profile("default", 1, 0, 1), linking_profile("zed", 0, 1, 0), Profile{.name = "abc"}};
  const auto positions = reorder_keeping_links(profiles, {0, 1, std::nullopt}, 2);
  EXPECT_EQ(names_in_order(profiles), (std::vector<std::string>{"default", "abc", "zed"}));
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 2, 1}));
  EXPECT_EQ(profile_links_of(profiles[0]), (std::vector<std::uint8_t>{2, 0, 2}));
  EXPECT_EQ(profile_links_of(profiles[2]), (std::vector<std::uint8_t>{0, 2, 0}));
}

TEST(ReorderKeepingLinks, LinksToARemovedOrUnknownProfileLeadNowhere) {
  // Before: default, mid, zed; mid was removed. A link to 7 never had a profile.
  std::vector<Profile> profiles = {linking_profile("default", 1, 2, 7), Profile{.name = "zed"}};
  const auto positions = reorder_keeping_links(profiles, {0, 2}, 3);
  EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(profile_links_of(profiles[0]), (std::vector<std::uint8_t>{gone_profile, 1, gone_profile}));
}

}  // namespace
}  // namespace korrimand
