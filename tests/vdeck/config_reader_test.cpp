/*
 * Checks read_config against images built by build_config: the smallest valid image, where each
 * profile's pages and tile records are found, and a table of damaged images. Each damaged image is
 * refused with its exact reason text. Every damaged case starts from two_profiles(), and one
 * lambda changes it.
 */
#include "vdeck/config_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/config_builder.h"

namespace korrimand::vdeck {

// The same alias as tests/vdeck/deck_fixture.h's, in the same namespace: a unity batch may hold both.
using Bytes = std::vector<std::uint8_t>;

namespace {

using card::ActionKind;
using test::build_config;
using test::chord;
using test::code;
using test::macro;
using test::TestConfig;

// Grid 2x1, profile 0 with two pages and profile 1 with one, three pages in all, plus two macro
// steps; profile 1's name runs past twelve bytes.
TestConfig two_profiles() {
  return TestConfig{2, 1,
                    {{"default", {{{0, chord(1, 'c'), {}}, {}}, {{1, code(ActionKind::goto_page, 0), {}}}}},
                     {"a name longer than twelve", {{{}, {2, macro(2, 0), {}}}}}},
                    {chord(0, 'x'), code(ActionKind::delay, 5)}};
}

TEST(ConfigReader, SmallestImageIs44Bytes) {
  const Bytes image = build_config({2, 1, {{"default", {{}}}}, {}});
  // By the offsets noted below: a 9-byte header, one 15-byte profile entry and two 10-byte tile
  // records make 9 + 15 + 20 = 44.
  ASSERT_EQ(image.size(), 44u);
  auto view = read_config(image);
  ASSERT_TRUE(view.has_value()) << view.error().render();
  EXPECT_EQ(view->profile_count, 1);
  EXPECT_EQ(view->profiles[0].name_text(), "default");
  EXPECT_EQ(view->icon(0, 0, 0), card::no_icon);
  // An empty slot reads back as no_icon and a default ActionCode.
  EXPECT_EQ(view->tap(0, 0, 1), card::ActionCode{});
}

TEST(ConfigReader, FindsRecordsOfEveryProfileAndPage) {
  const Bytes image = build_config(two_profiles());
  auto view = read_config(image);
  ASSERT_TRUE(view.has_value()) << view.error().render();
  EXPECT_EQ(view->total_pages, 3u);
  // Profile 0 holds pages 0 and 1, so profile 1's pages start at 2.
  EXPECT_EQ(view->profiles[1].first_page, 2);
  EXPECT_EQ(view->profiles[1].name_text(), "a name longe");  // cut at 12 bytes, no terminator
  EXPECT_EQ(view->tap(0, 0, 0), chord(1, 'c'));
  EXPECT_EQ(view->icon(0, 1, 0), 1);
  EXPECT_EQ(view->icon(1, 0, 1), 2);
  EXPECT_EQ(view->tap(1, 0, 1), macro(2, 0));
  // Steps are indexed from zero, so step 1 is the second one built.
  EXPECT_EQ(view->macro_step(1), code(ActionKind::delay, 5));
}

struct Malformed {
  const char* name;
  // Changes a valid image in place; reason is the text render() is expected to give.
  std::function<void(Bytes&)> damage;
  const char* reason;
};

class ConfigReaderRefuses : public testing::TestWithParam<Malformed> {};

TEST_P(ConfigReaderRefuses, SaysWhy) {
  // In the table, the full image is 47 + 3 pages x 2 slots x 10 = 107 bytes. Dropping one byte
  // leaves 106, and setting profile 1's page count to 2 asks for 4 pages, 47 + 80 = 127.
  Bytes image = build_config(two_profiles());
  GetParam().damage(image);
  auto view = read_config(image);
  ASSERT_FALSE(view.has_value());
  EXPECT_EQ(view.error().render(), GetParam().reason);
}

// Offsets in two_profiles(): header 0-8, profile 0 at 9, profile 1 at 24, macro steps at 39,
// tile records from 47 (10 bytes each, 2 per page, 3 pages).
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigReaderRefuses,
    testing::Values(
        Malformed{"header_cut", [](Bytes& b) { b.resize(5); }, "truncated: 5 bytes, shorter than the 9-byte header"},
        Malformed{"wrong_magic", [](Bytes& b) { b[3] = '2'; }, "wrong magic, not DKC3"},
        Malformed{"off_ladder_grid", [](Bytes& b) { b[4] = 5; }, "grid 5x1 is not one the deck can show"},
        Malformed{"no_profiles", [](Bytes& b) { b[6] = 0; }, "profile count 0 is outside 1 to 16"},
        Malformed{"seventeen_profiles", [](Bytes& b) { b[6] = 17; }, "profile count 17 is outside 1 to 16"},
        Malformed{"table_cut", [](Bytes& b) { b.resize(30); }, "truncated: 30 bytes, shorter than the 2 profile entries"},
        Malformed{"page_count_zero", [](Bytes& b) { b[24 + 12] = 0; }, "profile 1 has a page count of 0"},
        Malformed{"first_page_wrong", [](Bytes& b) { b[24 + 13] = 7; },
                  "profile 1 says its pages start at 7, but the pages before it end at 2"},
        Malformed{"records_cut", [](Bytes& b) { b.pop_back(); },
                  "truncated: 106 bytes, but 2 profiles, 2 macro steps and 3 pages of 2x1 need 107"},
        Malformed{"record_past_the_end", [](Bytes& b) { b[24 + 12] = 2; },
                  "truncated: 107 bytes, but 2 profiles, 2 macro steps and 4 pages of 2x1 need 127"},
        Malformed{"trailing_bytes", [](Bytes& b) { b.push_back(0); }, "1 bytes past the last tile record"},
        Malformed{"macro_past_table", [](Bytes& b) { b[47 + 50 + 2 + 1] = 3; },
                  "profile 1 page 0 slot 1: macro steps 0 to 2 run past the 2-step table"},
        Malformed{"unknown_kind", [](Bytes& b) { b[47 + 2] = 0x0A; }, "profile 0 page 0 slot 0: unknown action kind 10"},
        Malformed{"unknown_kind_in_macro", [](Bytes& b) { b[39] = 0x7F; }, "macro step 0: unknown action kind 127"}),
    [](const testing::TestParamInfo<Malformed>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace korrimand::vdeck
