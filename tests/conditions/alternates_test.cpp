// Which alternate a page's tiles show, and the tile each then is.

#include "conditions/alternates.h"

#include <gtest/gtest.h>

namespace korrimand {
namespace {

// Builds an app_is condition for one process name, the only kind of alternate most cases here
// need.
Cond app(std::string name) { return Cond{.type = CondType::app_is, .app = std::move(name)}; }

// Page 1 has 14 tiles and the grid has 16 slots, yet the result holds 12 entries. So tile 12's
// alternate, which holds in a.exe, is never resolved. An entry is the index of the first alternate
// that holds: tile 0 lists a.exe at 0 and again at 2 and gets 0. A tile with no alternates, or
// none that hold, gets nullopt.
TEST(ResolvePage, TheFirstAlternateThatHoldsWinsForTheFirstTwelveSlots) {
  Page page(14);
  page[0].when = {Variant{.cond = app("a.exe")}, Variant{.cond = app("b.exe")}, Variant{.cond = app("a.exe")}};
  page[1].when = {Variant{.cond = Cond{.type = CondType::field, .field = "profile"}}};  // never without an event
  page[12].when = {Variant{.cond = app("a.exe")}};
  const CondContext in_a{.process = "a.exe"};
  EXPECT_EQ(resolve_page(page, in_a, 16), (Resolution{0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(resolve_page(page, CondContext{.process = "b.exe"}, 16)[0], std::optional<std::size_t>(1));
  // The count is also cut to the grid: 2 slots give 2 entries from a 14-tile page.
  EXPECT_EQ(resolve_page(page, in_a, 2).size(), 2u) << "no more than the grid's slots";
  // And to the page: 3 tiles on a 12-slot grid give 3 entries.
  EXPECT_EQ(resolve_page(Page(3), in_a, 12).size(), 3u) << "no more than the page's tiles";
}

// resolved_tile lays the chosen alternate's set fields over a copy of the tile. Here alternate 0
// sets only the label, and alternate 1 sets bg and tap. Fields an alternate leaves unset, and the
// hold, come from the tile.
TEST(ResolvedTile, TakesWhatTheAlternateGivesAndKeepsTheRest) {
  TileSpec tile{.label = "MUTE", .icon = "mic.png", .bg = "#112233"};
  tile.tap = ActionSpec{.type = ActionType::media, .name = "mute"};
  tile.hold = ActionSpec{.type = ActionType::shell, .command = "hold"};
  tile.when = {Variant{.cond = app("x"), .label = "UNMUTE"},
               Variant{.cond = app("y"), .bg = "#445566", .tap = ActionSpec{.type = ActionType::url, .url = "https://x"}}};

  const auto first = resolved_tile(tile, 0);
  EXPECT_EQ(first.label, "UNMUTE");
  EXPECT_EQ(first.bg, "#112233");
  EXPECT_EQ(first.tap, tile.tap);

  const auto second = resolved_tile(tile, 1);
  EXPECT_EQ(second.label, "MUTE");
  EXPECT_EQ(second.bg, "#445566");
  EXPECT_EQ(second.tap.url, "https://x");
  EXPECT_EQ(second.hold, tile.hold) << "an alternate never changes the hold";
  EXPECT_EQ(second.icon, "mic.png");

  // No choice at all, or an index past the two alternates such as 7, returns the tile unchanged.
  EXPECT_EQ(resolved_tile(tile, std::nullopt), tile);
  EXPECT_EQ(resolved_tile(tile, 7), tile) << "past the list: the tile itself";
}

}  // namespace
}  // namespace korrimand
