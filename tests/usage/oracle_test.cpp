// The oracle on usage logs with known answers: how evidence decays, when transitions count, how they
// blend with popularity, and which tiles it may offer at all.

#include "usage/oracle.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/action_specs.h"
#include "usage/usage_fixture.h"

namespace korrimand::usage {
namespace {

// Every test here uses the fixture's fixed time as now, so decayed weights come out exact.
constexpr std::int64_t now = test::fixture_now;

using test::day_seconds;
using test::press_line;

// Only the label and the tap action are set; the other TileSpec fields keep their defaults.
TileSpec tile(std::string label, ActionSpec tap) { return {.label = std::move(label), .tap = std::move(tap)}; }

// Tile numbers on page 0 of dev(). Slot 4 is the tile each replay case supplies.
enum DevSlot : int { build, test_slot, deploy, oracle_slot };

// One page: BUILD, TEST, DEPLOY, ORACLE, then the tile the replay cases put in slot 4.
Profile dev(TileSpec slot4 = tile("SPARE", test::shell_action("true"))) {
  // ORACLE has an oracle-type tap, which the offer test shows is never suggested.
  Page page{tile("BUILD", test::shell_action("make")), tile("TEST", test::shell_action("make test")),
            tile("DEPLOY", test::action_of(ActionType::url)), tile("ORACLE", test::action_of(ActionType::oracle)),
            std::move(slot4)};
  return {.name = "dev", .pages = {page}};
}

// `times` taps of `from` then `to`, `gap` seconds later; the pairs 10 minutes apart, the last one
// starting `age` seconds before now.
std::string pairs(int from, int to, int times, std::int64_t age, std::int64_t gap = 30,
                  std::string_view kind = "tap") {
  std::string log;
  // k counts down so lines come out oldest first, as the daemon writes them. With times 3 and age
  // 60, the pairs start at now-1260, now-660 and now-60.
  for (int k = times - 1; k >= 0; --k) {
    const auto at = now - age - 600 * k;
    log += press_line(at, "dev", 0, from, kind);
    log += press_line(at + gap, "dev", 0, to, kind);
  }
  return log;
}

// `times` taps of one tile, alone (10 minutes apart), the last `age` seconds before now.
std::string alone(int slot, int times, std::int64_t age) {
  std::string log;
  // Same spacing as pairs(), but with single taps: one line per tap, 600 seconds apart.
  for (int k = times - 1; k >= 0; --k) log += press_line(now - age - 600 * k, "dev", 0, slot);
  return log;
}

TEST(Oracle, ATapLosesHalfItsWeightEveryThirtyDays) {
  EXPECT_DOUBLE_EQ(tap_weight(now, now), 1.0);
  EXPECT_DOUBLE_EQ(tap_weight(now - 30 * day_seconds, now), 0.5);
  // The weight is one half to the power of age over 30 days: 90 days gives 0.5 cubed, which is
  // 0.125.
  EXPECT_DOUBLE_EQ(tap_weight(now - 90 * day_seconds, now), 0.125);
  EXPECT_DOUBLE_EQ(tap_weight(now + 500, now), 1.0) << "a tap from the future weighs as one from now";
}

TEST(Oracle, ScoresBlendTheTransitionsWithPopularity) {
  // Three BUILD -> TEST pairs stamped now: popularity 3 and 3, a transition weight of 3 out of BUILD.
  std::string log;
  for (int k = 0; k < 3; ++k) {
    log += press_line(now + 600 * k, "dev", 0, build);
    log += press_line(now + 600 * k + 10, "dev", 0, test_slot);
  }
  // build_model keeps only dev's taps and weighs them at now; six taps of weight 1 give a total of
  // 6.
  const auto model = build_model(read_taps(log, "dev"), now);
  EXPECT_DOUBLE_EQ(model.total, 6.0);
  // Ranking from BUILD blends the share of transitions out of BUILD with each tile's share of
  // popularity.
  const auto ranked = rank(model, TilePlace{0, build});
  ASSERT_EQ(ranked.size(), 2u);
  // lambda = 3 / (12 + 3) = 0.2: TEST 0.2 x 1 + 0.8 x 0.5, BUILD 0.8 x 0.5.
  EXPECT_EQ(ranked[0].place, (TilePlace{0, test_slot}));
  EXPECT_DOUBLE_EQ(ranked[0].score, 0.6);
  EXPECT_FALSE(ranked[0].supported) << "lambda below one half";
  EXPECT_DOUBLE_EQ(ranked[1].score, 0.4);
  // With no last tap, only popularity counts, so both tiles score 3 out of 6.
  const auto without = rank(model, std::nullopt);
  EXPECT_DOUBLE_EQ(without[0].score, 0.5);
  EXPECT_EQ(without[0].place, (TilePlace{0, build})) << "equal scores: page and tile order";
  // An empty model ranks nothing.
  EXPECT_TRUE(rank(build_model({}, now), std::nullopt).empty());
}

// One replay case for suggest: the log to learn from, where the user just tapped, and the expected
// offer.
struct SuggestCase {
  const char* name;
  std::string log;
  std::optional<int> last;        ///< the slot just tapped; none: the profile was just shown
  std::optional<int> suggested;   ///< the slot the oracle must offer
};

TEST(Oracle, SuggestsOnceATransitionHasEnoughRecentEvidence) {
  std::string twelve_now;  // 12 pairs stamped now or later: a transition weight of exactly 12
  // With age -600k the one pair lies k steps of 600 seconds in the future. Future taps weigh 1, so
  // the total is exactly 12.
  for (int k = 0; k < 12; ++k) twelve_now += pairs(build, test_slot, 1, -600 * k);
  // The cases fix the rules. A transition out of the tile just tapped is offered once its decayed
  // weight reaches 12. A pair counts only when its second tap comes within 180 seconds, and holds
  // never count. Nothing is offered before the first tap after the profile is shown. Ties in
  // transition weight are settled by popularity.
  const SuggestCase cases[] = {
      {"a pattern seen 3 times", pairs(build, test_slot, 3, 60), build, std::nullopt},
      {"12 pairs weighing exactly 12", twelve_now, build, test_slot},
      {"12 pairs of the last two hours weigh a little less than 12", pairs(build, test_slot, 12, 60), build,
       std::nullopt},
      {"13 recent pairs", pairs(build, test_slot, 13, 60), build, test_slot},
      {"the same after another tile", pairs(build, test_slot, 13, 60), deploy, std::nullopt},
      {"no tap since the profile was shown", pairs(build, test_slot, 13, 60), std::nullopt, std::nullopt},
      {"180 s apart", pairs(build, test_slot, 13, 600, 180), build, test_slot},
      {"181 s apart", pairs(build, test_slot, 13, 600, 181), build, std::nullopt},
      {"holds are never learned from", pairs(build, test_slot, 20, 60, 30, "hold"), build, std::nullopt},
      // 26 pairs a month old weigh 13: still enough.
      {"old but plentiful", pairs(build, test_slot, 26, 30 * day_seconds), build, test_slot},
      {"a month old weighs half", pairs(build, test_slot, 20, 30 * day_seconds), build, std::nullopt},
      // 20 pairs two months old weigh 5, 10 recent ones 10: the recent habit wins the transition.
      {"decay: the recent habit wins",
       pairs(build, test_slot, 20, 60 * day_seconds) + pairs(build, deploy, 10, 60), build, deploy},
      {"without the decay the older one would",
       pairs(build, test_slot, 20, 60) + pairs(build, deploy, 10, 60 * day_seconds), build, test_slot},
      // Equal transitions out of BUILD: popularity decides.
      {"blend: DEPLOY pressed more",
       pairs(build, test_slot, 13, 20000) + pairs(build, deploy, 13, 60) + alone(deploy, 10, 40000), build, deploy},
      {"blend: TEST pressed more",
       pairs(build, test_slot, 13, 20000) + pairs(build, deploy, 13, 60) + alone(test_slot, 10, 40000), build,
       test_slot},
  };
  const auto profile = dev();
  for (const auto& [name, log, last, suggested] : cases) {
    // Slot numbers become the uint8 tile index of TilePlace; the page is always 0 here.
    const auto from = last ? std::optional(TilePlace{0, static_cast<std::uint8_t>(*last)}) : std::nullopt;
    const auto answer = suggest(profile, from, log, now);
    ASSERT_EQ(answer.has_value(), suggested.has_value()) << name;
    if (answer) {
      EXPECT_EQ(answer->place, (TilePlace{0, static_cast<std::uint8_t>(*suggested)})) << name;
      // The offered label must be the profile's label for that tile.
      EXPECT_EQ(answer->label, profile.pages[0][static_cast<std::size_t>(*suggested)].label) << name;
    }
  }
}

TEST(Oracle, TapsUnderAnotherProfileNameAreNotLearned) {
  std::string renamed = pairs(build, test_slot, 13, 60);
  // Replaces the profile field on every line. The search can resume at the same position because
  // "\tdevelop\t" does not contain "\tdev\t".
  for (std::size_t at = 0; (at = renamed.find("\tdev\t", at)) != std::string::npos;) renamed.replace(at, 5, "\tdevelop\t");
  EXPECT_EQ(suggest(dev(), TilePlace{0, build}, renamed, now), std::nullopt);
  auto develop = dev();
  develop.name = "develop";
  // Taps are matched to a profile by exact name: the same log teaches nothing to "dev" but is
  // enough for a profile named "develop".
  EXPECT_NE(suggest(develop, TilePlace{0, build}, renamed, now), std::nullopt);
}

struct OfferCase {
  const char* name;
  TileSpec tile;
  std::optional<std::string> label;  ///< the suggestion's label; none: nothing is offered
};

// A tile is offered only when its label is not blank after trimming and its tap can be replayed.
// Key, media, launch, http, text and shell taps qualify. Timer, pin_toggle, extension, oracle,
// join_meeting, goto_page and none do not. A toggle qualifies only when both branches do, and a
// sequence only when it is non-empty and every step does, with delay steps allowed.
TEST(Oracle, OffersOnlyLabelledTilesWhoseTapThePcReplaysInFull) {
  const auto key = ActionSpec{.type = ActionType::key, .chord = "ctrl+s"};
  const auto delay = ActionSpec{.type = ActionType::delay, .ms = 100};
  const OfferCase cases[] = {
      {"key", tile("SAVE", key), "SAVE"},
      {"media", tile("PLAY", test::action_of(ActionType::media)), "PLAY"},
      {"launch", tile("RUN", test::action_of(ActionType::launch)), "RUN"},
      {"http", tile("HOOK", test::action_of(ActionType::http)), "HOOK"},
      {"text", tile("SIGN", test::action_of(ActionType::text)), "SIGN"},
      {"the label trimmed", tile("  TEA TIME \t", test::shell_action("tea")), "TEA TIME"},
      {"a blank label", tile(" \t ", test::shell_action("tea")), std::nullopt},
      {"timer", tile("TEA", test::action_of(ActionType::timer)), std::nullopt},
      {"pin_toggle", tile("PIN", test::action_of(ActionType::pin_toggle)), std::nullopt},
      {"extension", tile("LAMP", test::action_of(ActionType::extension)), std::nullopt},
      {"oracle", tile("ORACLE", test::action_of(ActionType::oracle)), std::nullopt},
      {"join_meeting", tile("JOIN", test::action_of(ActionType::join_meeting)), std::nullopt},
      {"goto_page", tile("MORE", test::action_of(ActionType::goto_page)), std::nullopt},
      {"no tap", tile("HOLD ONLY", test::action_of(ActionType::none)), std::nullopt},
      {"toggle of two replayable branches", tile("MIC", test::toggle_action("toggle.x", test::shell_action("on"), key)),
       "MIC"},
      {"toggle with a branch that does nothing",
       tile("MIC", test::toggle_action("toggle.x", test::shell_action("on"), test::action_of(ActionType::none))),
       std::nullopt},
      {"toggle with a timer branch",
       tile("MIC", test::toggle_action("toggle.x", test::action_of(ActionType::timer), test::shell_action("off"))),
       std::nullopt},
      {"sequence with delays", tile("SEQ", test::sequence_action({key, delay, test::action_of(ActionType::text)})),
       "SEQ"},
      {"sequence within a sequence", tile("SEQ", test::sequence_action({test::sequence_action({key}), delay})), "SEQ"},
      {"sequence of a toggle", tile("SEQ", test::sequence_action({test::toggle_action("toggle.x", key, key)})), "SEQ"},
      {"empty sequence", tile("SEQ", test::sequence_action({})), std::nullopt},
      {"sequence with a timer step", tile("SEQ", test::sequence_action({key, test::action_of(ActionType::timer)})),
       std::nullopt},
      {"sequence with a page step", tile("SEQ", test::sequence_action({key, test::action_of(ActionType::goto_page)})),
       std::nullopt},
  };
  // Thirteen recent BUILD to slot 4 pairs make the spare tile the clear next one, so only its kind
  // and label decide what is offered.
  const auto log = pairs(build, 4, 13, 60);
  for (const auto& [name, spare, label] : cases) {
    const auto answer = suggest(dev(spare), TilePlace{0, build}, log, now);
    EXPECT_EQ(answer ? std::optional(answer->label) : std::nullopt, label) << name;
  }
}

TEST(Oracle, OffersNothingForATileTheProfileNoLongerHas) {
  // Slot 9 is past the five tiles of page 0, so even a strong habit points at nothing.
  EXPECT_EQ(suggest(dev(), TilePlace{0, build}, pairs(build, 9, 13, 60), now), std::nullopt);
  std::string other_page;
  // Thirteen BUILD taps, each followed 30 seconds later by tile 0 of page 1, which dev() lacks
  // because it has only one page.
  for (int k = 12; k >= 0; --k) {
    other_page += press_line(now - 60 - 600 * k, "dev", 0, build);
    other_page += press_line(now - 30 - 600 * k, "dev", 1, 0);
  }
  EXPECT_EQ(suggest(dev(), TilePlace{0, build}, other_page, now), std::nullopt);
  auto two_pages = dev();
  two_pages.pages.push_back({tile("DOCS", test::shell_action("docs"))});
  // Once a second page exists, the same log offers its first tile at place {1, 0}.
  EXPECT_EQ(suggest(two_pages, TilePlace{0, build}, other_page, now), (Suggestion{{1, 0}, "DOCS"}));
}

}  // namespace
}  // namespace korrimand::usage
