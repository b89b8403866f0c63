/*
 * Tests reflow, which refits every profile's pages to a new cols x rows grid, along with
 * is_empty_tile and used_length. Each page is cut to its used length and split into chunks of
 * cols*rows tiles. The last chunk is padded with empty tiles. Page jumps are renumbered to the
 * first new page of their old target. If any profile would exceed the page limit, nothing in the
 * list changes, including profiles before the one that fails.
 */
#include "profile/reflow.h"

#include <gtest/gtest.h>

#include "support/action_specs.h"

namespace korrimand {
namespace {

// A tile that differs from an empty one only by its label, so its position can be traced after a
// reflow.
TileSpec labelled(std::string label) {
  TileSpec tile;
  tile.label = std::move(label);
  return tile;
}

// A page of non-empty tiles labelled prefix0 up to prefix(tiles-1).
Page full_page(std::size_t tiles, const std::string& prefix) {
  Page page;
  for (std::size_t i = 0; i < tiles; ++i) page.push_back(labelled(prefix + std::to_string(i)));
  return page;
}

std::vector<std::string> labels(const Page& page) {
  std::vector<std::string> out;
  for (const auto& tile : page) out.push_back(tile.label);
  return out;
}

// Only the two confirm flags may be set on a tile that still counts as empty. Every other field
// makes it non-empty, including a background of "37477a" that differs from the default only by its
// missing hash. So the colour is compared as text.
TEST(EmptyTile, IgnoresOnlyTheConfirmFlags) {
  EXPECT_TRUE(is_empty_tile(TileSpec{}));
  TileSpec confirmed;
  confirmed.tap_confirm = true;
  confirmed.hold_confirm = true;
  EXPECT_TRUE(is_empty_tile(confirmed));

  std::vector<std::pair<const char*, TileSpec>> used;
  // Starts from a default tile, applies one change and records it under a name that labels any
  // failure.
  auto add = [&](const char* what, auto change) {
    TileSpec tile;
    change(tile);
    used.emplace_back(what, tile);
  };
  add("label", [](TileSpec& t) { t.label = "A"; });
  add("icon", [](TileSpec& t) { t.icon = "a.png"; });
  add("live", [](TileSpec& t) { t.live = LiveFace{LiveKind::disk, ""}; });
  add("colour", [](TileSpec& t) { t.bg = "#37477b"; });
  add("colour written another way", [](TileSpec& t) { t.bg = "37477a"; });
  add("tap", [](TileSpec& t) { t.tap = test::key_action("a"); });
  add("hold", [](TileSpec& t) { t.hold = test::key_action("a"); });
  add("alternate", [](TileSpec& t) { t.when.push_back(Variant{}); });
  for (const auto& [what, tile] : used) EXPECT_FALSE(is_empty_tile(tile)) << what;
}

// A page of 12 default tiles has used length 0. A tile at index 3 gives 4, counting the empty
// tiles before it, and a tile at index 11 gives 12.
TEST(UsedLength, CountsUpToTheLastTileThatIsNotEmpty) {
  Page page(12);
  EXPECT_EQ(used_length(page), 0u);
  page[3] = labelled("x");
  EXPECT_EQ(used_length(page), 4u);
  page[11] = labelled("y");
  EXPECT_EQ(used_length(page), 12u);
}

// Two 8-tile pages on a 4x3 grid of 12 slots keep their tiles in order and gain four default tiles
// each. The page count stays at two.
TEST(Reflow, GrowingTheGridPadsEveryPage) {
  Profile profile{.name = "p", .pages = {full_page(8, "a"), full_page(8, "b")}};
  std::vector<Profile> profiles{profile};
  ASSERT_TRUE(reflow(profiles, 4, 3));
  ASSERT_EQ(profiles[0].pages.size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    const Page& page = profiles[0].pages[p];
    ASSERT_EQ(page.size(), 12u);
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 8, profile.pages[p].begin()));
    for (std::size_t i = 8; i < 12; ++i) EXPECT_EQ(page[i], TileSpec{});
  }
}

// At 3x2 there are 6 slots. The first page's 12 tiles become pages 0 and 1, and the second page's
// 3 tiles become page 2, padded with three empty tiles. Old page 1 now starts at page 2, so the
// jump to 1 becomes 2 and the jump to 0 stays 0.
TEST(Reflow, ShrinkingSplitsLongPagesAndMovesJumpsWithThem) {
  Page first = full_page(12, "a");
  first[0].tap = test::goto_page_action(1);
  Page second = full_page(3, "b");
  second[0].tap = test::goto_page_action(0);
  std::vector<Profile> profiles{Profile{.name = "p", .pages = {first, second}}};
  ASSERT_TRUE(reflow(profiles, 3, 2));
  const auto& pages = profiles[0].pages;
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(labels(pages[0]), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4", "a5"}));
  EXPECT_EQ(labels(pages[1]), (std::vector<std::string>{"a6", "a7", "a8", "a9", "a10", "a11"}));
  EXPECT_EQ(labels(pages[2]), (std::vector<std::string>{"b0", "b1", "b2", "", "", ""}));
  EXPECT_EQ(pages[0][0].tap, test::goto_page_action(2)) << "old page 1 now starts at page 2";
  EXPECT_EQ(pages[2][0].tap, test::goto_page_action(0));
}

// Traced at 6 slots: only_last has used length 12, so two pages, the first all empty. Page(12) has
// used length 0, so one empty page. trailing has used length 5, so one page. Page{} gives one
// empty page. That makes five in all. Trailing empties are dropped before the split, so trailing
// does not become two pages.
TEST(Reflow, AlwaysKeepsAPageAndDropsTrailingEmptyTiles) {
  Page only_last(12);
  only_last[11] = labelled("last");
  Page trailing = full_page(5, "t");
  trailing.resize(12);
  std::vector<Profile> profiles{Profile{.name = "p", .pages = {only_last, Page(12), trailing, Page{}}}};
  ASSERT_TRUE(reflow(profiles, 3, 2));
  const auto& pages = profiles[0].pages;
  ASSERT_EQ(pages.size(), 5u) << "used length 12 makes two pages; empty pages stay one page each";
  EXPECT_EQ(labels(pages[0]), std::vector<std::string>(6, ""));
  EXPECT_EQ(labels(pages[1]), (std::vector<std::string>{"", "", "", "", "", "last"}));
  EXPECT_EQ(pages[2], Page(6));
  EXPECT_EQ(labels(pages[3]), (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4", ""}));
  EXPECT_EQ(pages[4], Page(6));
}

// At 2x1 the 12 tiles of old page 0 become pages 0 to 5, and the tile from old page 1 lands on
// page 6. Each goto-page on it is rewritten to 6: hold, a sequence step, a toggle's on branch
// inside that sequence, and an alternate's tap. The unset off branch stays none.
TEST(Reflow, RetargetsEveryJumpAPressCanReach) {
  TileSpec tile = labelled("jumps");
  tile.hold = test::goto_page_action(1);
  ActionSpec toggle;
  toggle.type = ActionType::toggle;
  toggle.state = "toggle.x";
  toggle.on = test::goto_page_action(1);
  ActionSpec sequence;
  sequence.type = ActionType::sequence;
  sequence.steps = {test::key_action("a"), test::goto_page_action(1), toggle};
  tile.tap = sequence;
  ActionSpec profile_jump;
  profile_jump.type = ActionType::goto_profile;
  profile_jump.profile = 1;
  tile.when = {Variant{.tap = test::goto_page_action(1)}, Variant{.tap = profile_jump},
               Variant{.tap = test::goto_page_action(9)}};

  std::vector<Profile> profiles{Profile{.name = "p", .pages = {full_page(12, "a"), Page{tile}}}};
  ASSERT_TRUE(reflow(profiles, 2, 1));
  ASSERT_EQ(profiles[0].pages.size(), 7u);
  const TileSpec& moved = profiles[0].pages[6][0];
  EXPECT_EQ(moved.hold, test::goto_page_action(6));
  EXPECT_EQ(moved.tap.steps[1], test::goto_page_action(6));
  EXPECT_EQ(*moved.tap.steps[2].on, test::goto_page_action(6));
  EXPECT_EQ(moved.tap.steps[2].off->type, ActionType::none);
  EXPECT_EQ(moved.when[0].tap, test::goto_page_action(6));
  EXPECT_EQ(moved.when[1].tap, profile_jump) << "profile jumps are not pages";
  EXPECT_EQ(moved.when[2].tap, test::goto_page_action(9)) << "a target past the old pages is left for the compiler";
}

// big has 255 pages of 12 tiles, which at 6 slots needs 255*12/6 = 510 pages, over 255, so the
// call is refused. small, earlier in the list, is unchanged as well. At 2x2, 85*12/4 is exactly
// 255 pages, which is allowed.
TEST(Reflow, RefusesWithoutChangingAnythingWhenAProfileWouldPass255Pages) {
  const Profile small{.name = "small", .pages = {full_page(12, "s")}};
  const Profile big{.name = "big", .pages = std::vector<Page>(255, full_page(12, "b"))};
  std::vector<Profile> profiles{small, big};
  const auto status = reflow(profiles, 3, 2);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().render(), "profile big would need 510 pages at 3x2 (the card holds 255)");
  EXPECT_EQ(profiles[0], small);
  EXPECT_EQ(profiles[1], big);

  std::vector<Profile> at_limit{Profile{.name = "edge", .pages = std::vector<Page>(85, full_page(12, "e"))}};
  ASSERT_TRUE(reflow(at_limit, 2, 2));
  EXPECT_EQ(at_limit[0].pages.size(), 255u);
}

// A grid with zero columns has no slots and is refused with a message naming the grid.
TEST(Reflow, RefusesAGridWithoutSlots) {
  std::vector<Profile> profiles{Profile{.name = "p", .pages = {full_page(2, "a")}}};
  const auto status = reflow(profiles, 0, 3);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().render(), "a 0x3 grid has no slots");
}

}  // namespace
}  // namespace korrimand
