#include "compile/compiler.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "compile/config_format.h"
#include "profile/grid.h"
#include "support/action_specs.h"
#include "support/process.h"

namespace korrimand {
namespace {

using Bytes = std::vector<std::uint8_t>;

const CompileOptions plain_faces{{0, true}, no_chord_translation};

ActionSpec web_request(std::string url, std::string method = "") {
  ActionSpec action{.type = ActionType::http};
  action.url = std::move(url);
  action.method = std::move(method);
  return action;
}

TileSpec tile(ActionSpec tap, ActionSpec hold = {}) {
  TileSpec spec;
  spec.tap = std::move(tap);
  spec.hold = std::move(hold);
  return spec;
}

Profile profile(std::string name, std::vector<Page> pages) {
  Profile result;
  result.name = std::move(name);
  result.pages = std::move(pages);
  return result;
}

Result<CompiledConfig> compile_2x1(const std::vector<Profile>& profiles) {
  return compile(profiles, "/nonexistent", 2, 1, plain_faces);
}

Result<CompiledConfig> compile_one_page(std::vector<TileSpec> tiles, int cols = 4, int rows = 3) {
  return compile({profile("default", {Page(tiles)})}, "/nonexistent", cols, rows, plain_faces);
}

Bytes record_code(const CompiledConfig& config, std::size_t record, bool hold = false) {
  const std::size_t profiles = config.first_pages.size();
  const std::size_t macro_steps = config.image[7] | config.image[8] << 8;
  const std::size_t at = 9 + 15 * profiles + 4 * macro_steps + 10 * record + (hold ? 6 : 2);
  return Bytes(config.image.begin() + static_cast<std::ptrdiff_t>(at), config.image.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

TEST(CardFormat, CardPathOfAFace) {
  EXPECT_EQ(card::icon_card_path(0), "/DECK/ICONS/0000.RAW");
  EXPECT_EQ(card::icon_card_path(42), "/DECK/ICONS/0042.RAW");
  EXPECT_EQ(card::icon_card_path(12345), "/DECK/ICONS/12345.RAW");
}

TEST(CompilerTest, TheSmallestConfigIs44Bytes) {
  const auto config = compile_2x1({profile("default", {Page{}})});
  ASSERT_TRUE(config) << config.error().render();
  const Bytes expected = {'D', 'K', 'C', '3', 2, 1, 1, 0, 0,                     // header
                          'd', 'e', 'f', 'a', 'u', 'l', 't', 0, 0, 0, 0, 0, 1, 0, 0,  // profile entry
                          0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,                    // slot 0
                          0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};                   // slot 1
  EXPECT_EQ(config->image, expected);
  EXPECT_TRUE(config->icons.empty());
  EXPECT_EQ(config->first_pages, std::vector<std::uint16_t>{0});
}

TEST(CompilerTest, KnownActionCodes) {
  struct Case {
    TileSpec tile;
    Bytes tap;
  };
  TileSpec confirmed = tile(test::launch_action("calc.exe"));
  confirmed.tap_confirm = true;
  Case cases[] = {
      {tile(test::key_action("ctrl+shift+f5")), {0x01, 0x03, 0xC6, 0x00}},
      {tile(test::key_action("ctrl+c")), {0x01, 0x01, 0x63, 0x00}},
      {tile(test::goto_page_action(0)), {0x03, 0x00, 0x00, 0x00}},
      {tile(test::action_of(ActionType::none)), {0x00, 0x00, 0x00, 0x00}},
      {tile(test::delay_action(4)), {0x08, 0x00, 0x00, 0x00}},
      {tile(test::delay_action(5)), {0x08, 0x01, 0x00, 0x00}},
      {tile(test::delay_action(2550)), {0x08, 0xFF, 0x00, 0x00}},
      {tile(test::action_of(ActionType::pin_toggle)), {0x06, 0x00, 0x00, 0x00}},
  };
  for (auto& [spec, tap] : cases) {
    const auto config = compile_one_page({spec});
    ASSERT_TRUE(config) << config.error().render();
    EXPECT_EQ(record_code(*config, 0), tap) << spec.tap.chord;
  }
  // Four PC-side actions first, then the confirmed launch takes id 4.
  auto pc = tile(test::action_of(ActionType::oracle), test::action_of(ActionType::join_meeting));
  const auto config = compile_one_page({pc, pc, confirmed});
  ASSERT_TRUE(config);
  EXPECT_EQ(record_code(*config, 2), (Bytes{0x85, 0x04, 0x00, 0x00}));
  EXPECT_EQ(config->pc_actions.size(), 5u);
  EXPECT_EQ(config->pc_actions[4], test::launch_action("calc.exe"));
}

TEST(CompilerTest, MacroStepsFollowEarlierMacros) {
  const auto five = test::sequence_action({test::key_action("a"), test::key_action("b"), test::key_action("c"),
                                           test::key_action("d"), test::key_action("e")});
  const auto three = test::sequence_action({test::key_action("x"), test::delay_action(100), test::key_action("y")});
  const auto config = compile_one_page({tile(five), tile(three)});
  ASSERT_TRUE(config);
  EXPECT_EQ(record_code(*config, 0), (Bytes{0x07, 0x05, 0x00, 0x00}));
  EXPECT_EQ(record_code(*config, 1), (Bytes{0x07, 0x03, 0x05, 0x00}));
  EXPECT_EQ(config->image[7], 8);
  // The delay step is the seventh step of the table: 100 ms is 10 units.
  EXPECT_EQ(Bytes(config->image.begin() + 9 + 15 + 4 * 6, config->image.begin() + 9 + 15 + 4 * 7), (Bytes{8, 10, 0, 0}));
}

TEST(CompilerTest, PcStepsInsideAMacroTakeTheirIdsWhenMet) {
  const auto config = compile_one_page(
      {tile(test::launch_action("a"),
            test::sequence_action({test::launch_action("b"), test::delay_action(50), test::launch_action("c")}))});
  ASSERT_TRUE(config);
  ASSERT_EQ(config->pc_actions.size(), 3u);
  EXPECT_EQ(config->pc_actions[1].path, "b");
  EXPECT_EQ(config->pc_actions[2].path, "c");
}

// z and y trade keys, as on a German keyboard.
Chord z_y_trading_layout(Chord chord) {
  return translate_keys(chord, [](char character) -> std::optional<DeckKey> {
    if (character == 'z') return DeckKey{'y', false};
    if (character == 'y') return DeckKey{'z', false};
    return std::nullopt;
  });
}

TEST(CompilerTest, ChordsGoThroughTheCallersTranslator) {
  const CompileOptions german{{0, true}, z_y_trading_layout};
  const std::vector<TileSpec> tiles = {
      tile(test::key_action("ctrl+z"), test::sequence_action({test::key_action("y"), test::key_action("a")}))};
  const auto translated = compile({profile("default", {Page(tiles)})}, "/nonexistent", 4, 3, german);
  const auto as_written = compile_one_page(tiles);
  ASSERT_TRUE(translated) << translated.error().render();
  ASSERT_TRUE(as_written) << as_written.error().render();

  EXPECT_EQ(record_code(*translated, 0), (Bytes{0x01, 0x01, 'y', 0x00}));
  EXPECT_EQ(record_code(*as_written, 0), (Bytes{0x01, 0x01, 'z', 0x00}));
  // The macro's two steps open the step table, after the header and the profile entry.
  EXPECT_EQ(Bytes(translated->image.begin() + 24, translated->image.begin() + 32), (Bytes{1, 0, 'z', 0, 1, 0, 'a', 0}));
}

TEST(CompilerTest, FacesFollowTheRenderOptions) {
  TileSpec labelled = tile(test::key_action("a"), test::key_action("b"));
  labelled.label = "Undo";
  const RenderOptions cases[] = {{0, true}, {60, true}, {0, false}};
  for (const auto& render : cases) {
    const auto config = compile({profile("default", {Page{labelled}})}, "/nonexistent", 4, 3, {render, {}});
    ASSERT_TRUE(config) << config.error().render();
    ASSERT_EQ(config->icons.size(), 1u);
    const auto rect = tile_rect(4, 3, 0);
    EXPECT_EQ(config->icons[0].raw, *render_face(labelled, "/nonexistent", std::nullopt, rect.width, rect.height, render))
        << render.lift << " " << render.hold_mark;
  }
}

struct RuleCase {
  const char* rule;
  std::vector<TileSpec> tiles;
  std::string message;
};

std::vector<ActionSpec> keys(std::size_t count) {
  return std::vector<ActionSpec>(count, test::key_action("a"));
}

TileSpec with_alternate(TileSpec spec, std::optional<ActionSpec> tap, Cond cond = {}) {
  Variant variant;
  variant.cond = std::move(cond);
  variant.tap = std::move(tap);
  spec.when.push_back(std::move(variant));
  return spec;
}

Cond nested_not(int depth) {
  Cond cond;
  cond.type = CondType::app_is;
  for (int level = 1; level < depth; ++level) {
    Cond outer;
    outer.type = CondType::not_;
    outer.condition = cond;
    cond = outer;
  }
  return cond;
}

Cond all_of(int parts) {
  Cond cond;
  cond.type = CondType::all;
  cond.conditions.assign(static_cast<std::size_t>(parts - 1), nested_not(1));
  return cond;
}

TileSpec live_timer(TileSpec spec) {
  spec.live = LiveFace{LiveKind::timer, {}};
  return spec;
}

TEST(CompilerTest, EachRuleSaysWhatIsWrong) {
  TileSpec confirmed_repeat = tile(test::key_action("a"), test::repeat_action(100));
  confirmed_repeat.tap_confirm = true;
  TileSpec hold_confirmed_repeat = tile(test::key_action("a"), test::repeat_action(100));
  hold_confirmed_repeat.hold_confirm = true;
  const std::string prefix = "tile  in profile default ";
  const RuleCase cases[] = {
      {"jump past the pages", {tile(test::goto_page_action(1))}, "profile default has a tile pointing at page 2 of 1"},
      {"jump in a sequence",
       {tile(test::key_action("a"), test::sequence_action({test::goto_profile_action(1)}))},
       "profile default has a tile pointing at profile 2 of 1"},
      {"alternate over a deck tap",
       {with_alternate(tile(test::key_action("a")), test::launch_action("x"))},
       prefix + "has alternates that change its tap, but its tap runs on the device - the card fires it without "
                "asking, so the swap could never happen. Give the tile a PC-side tap (launch, shell, http, text, "
                "media, join) as its resting action."},
      {"deck-side alternate",
       {with_alternate(tile(test::launch_action("x")), test::key_action("a"))},
       prefix + "has an alternate whose tap runs on the device. Only actions the daemon runs can be swapped at all."},
      {"deep condition",
       {with_alternate(tile(test::launch_action("x")), std::nullopt, nested_not(5))},
       "tile  in profile default: a condition nested more than 4 deep is not readable"},
      {"wide condition",
       {with_alternate(tile(test::launch_action("x")), std::nullopt, all_of(33))},
       "tile  in profile default: a condition of more than 32 parts is not readable"},
      {"toggle prefix",
       {tile(test::toggle_action("Toggle.x"))},
       prefix + "toggles Toggle.x, which must start with toggle. - the prefix is what keeps a switch from shadowing "
                "a reading."},
      {"nested toggle",
       {tile(test::toggle_action("toggle.a", test::toggle_action("toggle.b")))},
       prefix + "has a toggle inside a toggle"},
      // A name is the first field of a tab-separated line in the state files.
      {"toggle name with a tab",
       {tile(test::toggle_action("toggle.a\t1"))},
       prefix + "toggles toggle.a\t1, a name holding a control character - a tab or a line break would split its "
                "line in the toggles file"},
      {"toggle name with a line break",
       {tile(test::toggle_action("toggle.a\nb"))},
       prefix + "toggles toggle.a\nb, a name holding a control character - a tab or a line break would split its "
                "line in the toggles file"},
      {"toggle name with a control character",
       {tile(test::key_action("a"), test::toggle_action("toggle.\x7f"))},
       prefix + "toggles toggle.\x7f, a name holding a control character - a tab or a line break would split its "
                "line in the toggles file"},
      {"timer name with a line break",
       {live_timer(tile(test::timer_action("start_stop", "tea\nfake\t1\t0\t1", 60)))},
       prefix + "has a timer named tea\nfake\t1\t0\t1, a name holding a control character - a tab or a line "
                "break would split its line in the timers file"},
      {"reset of a timer name with a tab",
       {live_timer(tile(test::timer_action("reset", "tea\t5")))},
       prefix + "has a timer named tea\t5, a name holding a control character - a tab or a line break would split "
                "its line in the timers file"},
      {"unknown timer action",
       {live_timer(tile(test::timer_action("pause")))},
       prefix + "has a timer that does pause, which is neither start_stop nor reset"},
      {"timers disagree",
       {live_timer(tile(test::timer_action("start_stop", "tea", 180))),
        live_timer(tile(test::timer_action("start_stop", "tea", 240)))},
       prefix + "starts timer tea at 240s, but another tile starts the same timer at 180s"},
      {"timer face without timer",
       {live_timer(tile(test::launch_action("x")))},
       prefix + "shows a timer but no timer action starts it - give it a tap of {\"type\": \"timer\", \"action\": "
                "\"start_stop\"}"},
      {"timer without face",
       {tile(test::timer_action("reset"))},
       prefix + "drives a timer but does not show one - set its live face to \"timer\", or the press has nothing to "
                "change"},
      {"repeat as tap",
       {tile(test::repeat_action(100))},
       prefix + "has a {\"type\": \"repeat\"} somewhere other than its hold - it belongs in \"hold\" and nowhere else, "
                "because what it repeats is the tap"},
      {"second repeat",
       {tile(test::key_action("a"), test::toggle_action("toggle.r", test::repeat_action(0)))},
       prefix + "has a {\"type\": \"repeat\"} somewhere other than its hold - it belongs in \"hold\" and nowhere else, "
                "because what it repeats is the tap"},
      {"repeat of a launch",
       {tile(test::launch_action("x"), test::repeat_action(100))},
       prefix + "holds to repeat, but its tap is not a key chord - only a chord can be held down, and the deck would "
                "press nothing"},
      {"repeat of a confirmed tap",
       {confirmed_repeat},
       prefix + "holds to repeat a tap that asks before it fires - a marked action does nothing on the press that "
                "would start the repeat, so the two cancel out. Drop one of them"},
      {"confirmed repeat",
       {hold_confirmed_repeat},
       prefix + "asks before repeating, which would arm the tile and then wait for a second press that has nothing to "
                "run - {\"type\": \"repeat\"} is the press, not an action it fires"},
      {"repeat too fast",
       {tile(test::key_action("a"), test::repeat_action(4))},
       prefix + "repeats every 4ms, which the card rounds to 0 - and 0 there means \"hold the key down and let the "
                "host set the rate\", not \"as fast as possible\". Ask for 10ms or more, or for 0 on purpose"},
      {"repeat too slow",
       {tile(test::key_action("a"), test::repeat_action(2551))},
       "a repeat every 2551ms exceeds the 2550ms the card carries - a gap that long is a tile pressed twice, not a "
       "repeat"},
      {"plain http link",
       {tile(test::url_action("http://example.com"))},
       prefix + "opens http://example.com, but only https:// links are ever opened - see docs/tiles.md"},
      {"capital scheme",
       {tile(test::url_action("HTTPS://example.com"))},
       prefix + "opens HTTPS://example.com, but only https:// links are ever opened - see docs/tiles.md"},
      {"gopher request",
       {tile(web_request("gopher://127.0.0.1:6379/_SET"))},
       "tile  in profile default: refusing to request gopher://127.0.0.1:6379/_SET: only http:// and https:// "
       "addresses are "
       "requested"},
      {"file request in a toggle branch",
       {tile(test::key_action("a"), test::toggle_action("toggle.f", web_request("file:///etc/hostname")))},
       "tile  in profile default: refusing to request file:///etc/hostname: only http:// and https:// addresses are "
       "requested"},
      {"method with a second request line",
       {tile(test::sequence_action({test::key_action("a"), web_request("http://h/", "GET\r\nSET")}))},
       "tile  in profile default: refusing to send the method GET\r\nSET: a method is one word of letters, digits and "
       "!#$%&'*+-.^_`|~"},
      {"long delay",
       {tile(test::delay_action(2551))},
       "a delay of 2551ms exceeds the 2550ms one step carries - use two"},
      {"long macro", {tile(test::sequence_action(keys(17)))}, "a macro has 17 steps; the device replays at most 16"},
      {"nested macro",
       {tile(test::sequence_action({test::sequence_action({})}))},
       "a macro cannot contain another macro: the device replays one level only"},
      {"racing PC step",
       {tile(test::sequence_action({test::launch_action("x"), test::key_action("a")}))},
       "macro step 1 runs on the PC, and step 2 does not wait for it - the device fires the next step immediately, "
       "so they would race. Put a `delay` between them."},
      {"waiting too long",
       {tile(test::sequence_action({test::delay_action(2550), test::delay_action(2450), test::delay_action(10)}))},
       "a macro waits 5010ms in total; the device is unresponsive - no touch, no cancel - for every one of them, so "
       "this is capped at 5000ms. Use a PC-side action for anything longer."},
      {"unknown key", {tile(test::key_action("ctrl+pgup"))}, "unknown key pgup"},
  };
  for (const auto& [rule, tiles, message] : cases) {
    const auto config = compile_one_page(tiles);
    ASSERT_FALSE(config) << rule;
    // The last tile of each case is the one that breaks the rule.
    EXPECT_EQ(config.error().render(), fmt::format("profile default, page 1, tile {} (no label): {}", tiles.size(), message))
        << rule;
  }
}

// A refusal about a tile says which one: the profile, the page, the tile's place and its label.
TEST(CompilerTest, ErrorsAboutATileNameIt) {
  TileSpec more = tile(test::goto_page_action(1));
  more.label = "MORE >";
  TileSpec badly_coloured;
  badly_coloured.label = "x";
  badly_coloured.bg = "#12g";
  struct Case {
    const char* rule;
    std::vector<Profile> profiles;
    std::string message;
  };
  const Case cases[] = {
      {"jump past the pages",
       {profile("default", {Page{TileSpec{}, TileSpec{}, more}})},
       "profile default, page 1, tile 3 \"MORE >\": profile default has a tile pointing at page 2 of 1"},
      {"bad colour on a later page",
       {profile("default", {Page{}, Page{badly_coloured}})},
       "profile default, page 2, tile 1 \"x\": bad colour #12g"},
      {"unlabelled chord in the second profile",
       {profile("default", {Page{}}), profile("code", {Page{TileSpec{}, tile(test::key_action("ctrl+pgup"))}})},
       "profile code, page 1, tile 2 (no label): unknown key pgup"},
      {"link to a profile that is gone",
       {profile("default", {Page{tile(test::goto_profile_action(1))}})},
       "profile default, page 1, tile 1 (no label): profile default has a tile pointing at profile 2 of 1"},
  };
  for (const auto& [rule, profiles, message] : cases) {
    const auto config = compile(profiles, "/nonexistent", 4, 3, plain_faces);
    ASSERT_FALSE(config) << rule;
    EXPECT_EQ(config.error().render(), message) << rule;
  }
  const auto crowded = compile_one_page(std::vector<TileSpec>(13));
  ASSERT_FALSE(crowded);
  EXPECT_EQ(crowded.error().render(), "profile default has a page with 13 tiles (the 4x3 grid holds 12)")
      << "a page's error is about no one tile";
}

TEST(CompilerTest, LimitsPassAtTheirEdges) {
  struct Case {
    const char* name;
    std::vector<TileSpec> tiles;
  };
  const Case cases[] = {
      {"16 steps", {tile(test::sequence_action(keys(16)))}},
      {"5000 ms of delays", {tile(test::sequence_action({test::delay_action(2550), test::delay_action(2450)}))}},
      {"launch, delay, key",
       {tile(test::sequence_action({test::launch_action("x"), test::delay_action(10), test::key_action("a")}))}},
      {"key then launch", {tile(test::sequence_action({test::key_action("a"), test::launch_action("x")}))}},
      {"repeat every 0", {tile(test::key_action("a"), test::repeat_action(0))}},
      {"repeat every 5", {tile(test::key_action("a"), test::repeat_action(5))}},
      {"page 0 of 1", {tile(test::goto_page_action(0))}},
      {"12 tiles", std::vector<TileSpec>(12)},
      {"4 deep, 32 parts",
       {with_alternate(tile(test::launch_action("x")), test::launch_action("y"), nested_not(4)),
        with_alternate(tile(test::launch_action("x")), std::nullopt, all_of(32))}},
      {"https link", {tile(test::url_action("https://example.com"))}},
      {"http request", {tile(web_request("http://127.0.0.1:8123/api", "POST"))}},
  };
  for (const auto& [name, tiles] : cases) {
    const auto config = compile_one_page(tiles);
    EXPECT_TRUE(config) << name << ": " << config.error().render();
  }
}

TEST(CompilerTest, ProfileAndPageCounts) {
  EXPECT_EQ(compile_2x1({}).error().render(), "no profiles defined");
  const std::vector<Profile> sixteen(16, profile("p", {Page{}}));
  EXPECT_TRUE(compile_2x1(sixteen));
  auto seventeen = sixteen;
  seventeen.push_back(profile("p", {Page{}}));
  EXPECT_EQ(compile_2x1(seventeen).error().render(), "more than 16 profiles (device caps at 16)");
  EXPECT_EQ(compile_2x1({profile("empty", {})}).error().render(), "profile empty has no pages");
  EXPECT_TRUE(compile_2x1({profile("big", std::vector<Page>(255))}));
  EXPECT_EQ(compile_2x1({profile("big", std::vector<Page>(256))}).error().render(), "profile big has 256 pages (max 255)");
}

TEST(CompilerTest, PcSideActionsStopAt255AndAlternatesDoNotCount) {
  std::vector<Page> pages;
  for (int page = 0; page < 22; ++page) {
    Page tiles;
    for (int slot = 0; slot < 12; ++slot)
      tiles.push_back(with_alternate(tile(test::launch_action("x")), test::launch_action("y")));
    pages.push_back(tiles);
  }
  // 22 pages of 12 is 264 launches: the 256th fails.
  auto config = compile({profile("many", pages)}, "/nonexistent", 4, 3, plain_faces);
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().render(), "profile many, page 22, tile 4 (no label): more than 255 PC-side actions");
  pages.resize(21);
  pages.back().resize(3);  // 20 x 12 + 3 = 243 taps and 12 more as holds below
  for (int slot = 0; slot < 3; ++slot) pages.back()[static_cast<std::size_t>(slot)].hold = test::launch_action("h");
  for (int slot = 3; slot < 12; ++slot) pages.back().push_back(tile(test::launch_action("z")));
  config = compile({profile("many", pages)}, "/nonexistent", 4, 3, plain_faces);
  ASSERT_TRUE(config) << config.error().render();
  ASSERT_EQ(config->pc_actions.size(), 255u);
  EXPECT_EQ(config->slot_taps.back(), (SlotTap{true, 254}));
}

TEST(CompilerTest, NamesFillTwelveBytesWithoutATerminator) {
  const auto config = compile_2x1({profile("abcdefghijklmnop", {Page{}}), profile("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", {Page{}})});
  ASSERT_TRUE(config);
  EXPECT_EQ(std::string(config->image.begin() + 9, config->image.begin() + 21), "abcdefghijkl");
  EXPECT_EQ(config->image[21], 1);
  // Cut at byte 12 even inside a character.
  EXPECT_EQ(std::string(config->image.begin() + 24, config->image.begin() + 36),
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(config->first_pages, (std::vector<std::uint16_t>{0, 1}));
}

TEST(CompilerTest, TablesForTheDaemon) {
  auto live = tile(test::timer_action("start_stop", "tea", 180), test::timer_action("reset", "tea"));
  live.live = LiveFace{LiveKind::timer, {}};
  const auto config = compile_one_page({live, tile(test::toggle_action("toggle.mute")),
                                        tile(test::key_action("a"), test::launch_action("x")),
                                        tile(test::action_of(ActionType::media))});
  ASSERT_TRUE(config) << config.error().render();
  EXPECT_EQ(config->timer_secs, (std::map<std::string, std::uint32_t>{{"tea", 180}}));
  EXPECT_EQ(config->toggle_states, (std::set<std::string>{"toggle.mute"}));
  ASSERT_EQ(config->slot_taps.size(), 12u);
  EXPECT_EQ(config->slot_taps[0], (SlotTap{true, 0}));
  EXPECT_EQ(config->slot_taps[2], (SlotTap{false, 0x00}));
  EXPECT_EQ(config->slot_taps[3], (SlotTap{true, 4}));
  ASSERT_EQ(config->profile_stats.size(), 1u);
  // Bound: all four; PC-only: the timer, the toggle and the media tile; live: the timer.
  EXPECT_EQ(config->profile_stats[0], (ProfileStats{3, 4, 1}));
}

}  // namespace
}  // namespace korrimand
