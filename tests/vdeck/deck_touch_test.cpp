// Touches on the deck: chords, holds, repeats, confirmations, page and profile jumps, macros.

#include "vdeck/deck_fixture.h"

namespace korrimand::vdeck {
namespace {

using card::ActionKind;
using test::chord;
using test::code;
using test::confirmed;
using test::macro;
using test::TestConfig;

constexpr std::uint8_t ctrl = card::modifier_ctrl;
constexpr std::uint8_t shift = card::modifier_shift;

// Profile 0 "main":  page 0: [ctrl+shift+f5, hold PC action 4] [go to page 1]
//                    page 1: [macro of steps 0-3]              [go to profile 1]
// Profile 1 "other": page 0: [confirmed PC action 7]           [a, hold repeats every 50 ms]
//                    page 1: [b, hold keeps it down]           [x, confirmed hold goes to profile 0]
// Macro steps: ctrl+c, 250 ms pause, PC action 9, v.
TestConfig touch_config() {
  return TestConfig{
      2,
      1,
      {{"main",
        {{{0, chord(ctrl | shift, 0xC6), code(ActionKind::pc_action, 4)}, {1, code(ActionKind::goto_page, 1), {}}},
         {{2, macro(4, 0), {}}, {3, code(ActionKind::goto_profile, 1), {}}}}},
       {"other",
        {{{4, confirmed(code(ActionKind::pc_action, 7)), {}}, {5, chord(0, 'a'), code(ActionKind::repeat, 5)}},
         {{6, chord(0, 'b'), code(ActionKind::repeat, 0)}, {7, chord(0, 'x'), confirmed(code(ActionKind::goto_profile, 0))}}}}},
      {chord(ctrl, 'c'), code(ActionKind::delay, 25), code(ActionKind::pc_action, 9), chord(0, 'v')}};
}

Sent press(std::uint8_t profile, std::uint8_t slot, bool hold, std::uint8_t action) {
  return {0x82, {profile, slot, static_cast<std::uint8_t>(hold ? 1 : 0), action}};
}

class DeckTouch : public DeckFixture {
 protected:
  void SetUp() override { boot_with(touch_config()); }
  void show(std::uint8_t profile, std::uint8_t page) {
    ASSERT_EQ(exchange(link::FrameType::show, {profile, page}), std::vector{showing(profile, page)});
  }
};

TEST_F(DeckTouch, TapTypesTheChord) {
  EXPECT_TRUE(tap(0).empty());
  EXPECT_EQ(typed(), std::vector<std::string>{"ctrl+shift+f5"});
}

TEST_F(DeckTouch, HoldFiresAtTheThresholdAndSwallowsTheTap) {
  deck->touch_down(0, now);
  advance(Deck::hold_threshold_ms - 1);
  EXPECT_TRUE(drain().empty());
  advance(1);
  EXPECT_EQ(drain(), std::vector{press(0, 0, true, 4)});
  deck->touch_up(now);
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(typed().empty());
}

TEST_F(DeckTouch, LongPressWithoutHoldActionIsATap) {
  deck->touch_down(1, now);
  advance(2000);
  deck->touch_up(now);
  EXPECT_EQ(drain(), std::vector{showing(0, 1)});
}

TEST_F(DeckTouch, PageAndProfileJumpsReportWhatIsShown) {
  EXPECT_EQ(tap(1), std::vector{showing(0, 1)});
  EXPECT_EQ(deck->page(), 1);
  EXPECT_EQ(tap(1), std::vector{showing(1, 0)});
  EXPECT_EQ(deck->profile(), 1);
  EXPECT_EQ(deck->page(), 0);
}

TEST_F(DeckTouch, MacroRunsItsStepsWithTheirDelays) {
  show(0, 1);
  const std::uint64_t start = now;
  EXPECT_TRUE(tap(0).empty());
  EXPECT_EQ(typed(), std::vector<std::string>{"ctrl+c"});
  EXPECT_TRUE(deck->macro_running());
  advance(100);
  EXPECT_TRUE(tap(1).empty());  // no touch is taken while the macro plays
  advance(149);
  EXPECT_TRUE(drain().empty());
  advance(7);  // a late tick: the steps still carry their scheduled time
  EXPECT_EQ(drain(), std::vector{press(0, 0, false, 9)});
  EXPECT_EQ(typed(), (std::vector<std::string>{"ctrl+c", "v"}));
  EXPECT_EQ(deck->typed().at(0).at_ms, start);
  EXPECT_EQ(deck->typed().at(1).at_ms, start + 250);
  EXPECT_FALSE(deck->macro_running());
  EXPECT_EQ(tap(1), std::vector{showing(1, 0)});
}

TEST_F(DeckTouch, ConfirmArmsThenFires) {
  show(1, 0);
  EXPECT_TRUE(tap(0).empty());
  EXPECT_EQ(deck->armed_slot(), 0);
  EXPECT_EQ(deck->screen().at(0, 100), deck->palette().amber());  // the armed tile's frame
  EXPECT_EQ(tap(0), std::vector{press(1, 0, false, 7)});
  EXPECT_EQ(deck->armed_slot(), std::nullopt);
  EXPECT_EQ(deck->screen().at(0, 100), 0x0000);
}

TEST_F(DeckTouch, ArmedTileLetsGoOnAnotherPressOrAfterItsWindow) {
  show(1, 0);
  tap(0);
  tap(1);  // another tile: it runs, and the armed one is let go
  EXPECT_EQ(typed(), std::vector<std::string>{"a"});
  EXPECT_EQ(deck->armed_slot(), std::nullopt);
  EXPECT_TRUE(tap(0).empty());
  advance(Deck::confirm_window_ms);
  EXPECT_EQ(deck->armed_slot(), std::nullopt);
  EXPECT_TRUE(tap(0).empty());  // arms again rather than firing
  EXPECT_EQ(deck->armed_slot(), 0);
}

TEST_F(DeckTouch, ConfirmedHoldNeedsTwoHolds) {
  show(1, 1);
  deck->touch_down(1, now);
  advance(Deck::hold_threshold_ms);
  deck->touch_up(now);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(deck->armed_slot(), 1);
  EXPECT_TRUE(deck->armed_hold());
  deck->touch_down(1, now);
  advance(Deck::hold_threshold_ms);
  EXPECT_EQ(drain(), std::vector{showing(0, 0)});
}

TEST_F(DeckTouch, RepeatTypesTheTapChordWhileHeld) {
  show(1, 0);
  deck->touch_down(1, now);
  advance(Deck::hold_threshold_ms);
  EXPECT_EQ(typed(), std::vector<std::string>{"a"});
  advance(120);
  EXPECT_EQ(typed().size(), 3u);  // at 500, 550 and 600 ms
  deck->touch_up(now);
  advance(500);
  EXPECT_EQ(typed().size(), 3u);
}

TEST_F(DeckTouch, RepeatZeroHoldsTheKeyDown) {
  show(1, 1);
  deck->touch_down(0, now);
  advance(Deck::hold_threshold_ms + 1000);
  deck->touch_up(now);
  EXPECT_EQ(typed(), (std::vector<std::string>{"down b", "up b"}));
}

TEST_F(DeckTouch, TouchOutsideThePageIsIgnored) {
  EXPECT_TRUE(tap(2).empty());
  EXPECT_TRUE(typed().empty());
  EXPECT_EQ(log.lines, std::vector<std::string>{"touch on slot 2 ignored: no such tile"});
}

}  // namespace
}  // namespace korrimand::vdeck
