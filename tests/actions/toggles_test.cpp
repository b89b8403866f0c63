// Toggles: flipping, deck-toggles.tsv, and the branch a "toggle" action runs.

#include "actions/toggles.h"

#include <gtest/gtest.h>

#include "actions/runners.h"
#include "actions/action_builders.h"
#include "actions/state_folder.h"

namespace korrimand::actions {
namespace {

using ToggleFiles = test::ActionStateTest;
using test::launch_action;
using test::sequence_action;
using test::toggle_action;

// toggle_action(name, on, off) flips the named state, then runs the matching branch. The file
// lists only toggles that have been flipped, sorted by name, as name, a tab, then 1 or 0. That is
// why "ran off" first appears after the second flip.
TEST_F(ToggleFiles, FirstFlipTurnsOnRunsOnAndIsWrittenDown) {
  EXPECT_FALSE(toggle_state(actions_.toggles, "lamp"));
  // The branches are toggles of their own, so what ran shows in their states.
  const auto lamp = toggle_action("lamp", toggle_action("ran on"), toggle_action("ran off"));
  ASSERT_TRUE(run_pc_action(lamp, actions_));
  EXPECT_TRUE(toggle_state(actions_.toggles, "lamp"));
  EXPECT_TRUE(toggle_state(actions_.toggles, "ran on"));
  EXPECT_FALSE(toggle_state(actions_.toggles, "ran off"));
  EXPECT_EQ(data_file("deck-toggles.tsv"), "lamp\t1\nran on\t1\n");

  ASSERT_TRUE(run_pc_action(lamp, actions_));
  EXPECT_FALSE(toggle_state(actions_.toggles, "lamp"));
  EXPECT_TRUE(toggle_state(actions_.toggles, "ran off"));
  EXPECT_EQ(data_file("deck-toggles.tsv"), "lamp\t0\nran off\t1\nran on\t1\n");

  // A folder with no toggles file loads as empty, so every name reads as off.
  EXPECT_FALSE(toggle_state(load_toggles(scratch_.path() / "elsewhere"), "ran on"));
  const auto loaded = load_toggles(data_folder());
  EXPECT_TRUE(toggle_state(loaded, "ran on"));
  EXPECT_FALSE(toggle_state(loaded, "lamp"));
}

// Flipping flaky to on runs the launch branch, which fails. That failure becomes the toggle's own
// error, yet the state stays on. The second press flips it to off and runs the empty off branch,
// which succeeds.
TEST_F(ToggleFiles, AFailingBranchIsTheToggleErrorAndTheFlipStays) {
  const auto flaky = toggle_action("flaky", launch_action("korrimand-no-such-program", ""), {});
  const auto ran = run_pc_action(flaky, actions_);
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().render().starts_with("starting korrimand-no-such-program: ")) << ran.error().render();
  EXPECT_TRUE(toggle_state(actions_.toggles, "flaky"));
  // Off has no branch: nothing to fail.
  EXPECT_TRUE(run_pc_action(flaky, actions_));
  EXPECT_FALSE(toggle_state(actions_.toggles, "flaky"));
}

// Steps run in order, including a delay and a nested sequence. The failing launch stops the
// sequence before "after" runs, and its error becomes the sequence's error. An empty sequence
// succeeds.
TEST_F(ToggleFiles, ASequenceStopsAtItsFirstFailingStep) {
  ActionSpec pause{.type = ActionType::delay};
  pause.ms = 1;
  const auto steps = sequence_action({toggle_action("first"), pause, sequence_action({toggle_action("nested")}),
                               launch_action("korrimand-no-such-program", ""), toggle_action("after")});
  const auto ran = run_pc_action(steps, actions_);
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().render().starts_with("starting korrimand-no-such-program: ")) << ran.error().render();
  EXPECT_TRUE(toggle_state(actions_.toggles, "first"));
  EXPECT_TRUE(toggle_state(actions_.toggles, "nested"));
  EXPECT_FALSE(toggle_state(actions_.toggles, "after"));
  EXPECT_TRUE(run_pc_action(sequence_action({}), actions_));
}

// Each action below is accepted by run_action, which reports success without touching actions_.
// Even run_pc_action on the timer action returns success while leaving the tea timer at its
// default state.
TEST_F(ToggleFiles, RunActionLeavesTogglesTimersAndSequencesToOthers) {
  // The deck's press path: toggles and timers are the daemon's, sequences and jumps the deck's.
  ActionSpec timer{.type = ActionType::timer};
  timer.action = "start_stop";
  timer.name = "tea";
  timer.secs = 60;
  for (const auto& action : {toggle_action("lamp"), timer, sequence_action({toggle_action("inner")}), ActionSpec{},
                             ActionSpec{.type = ActionType::goto_page}, ActionSpec{.type = ActionType::delay}}) {
    // The type name in the message shows which action failed.
    EXPECT_TRUE(run_action(action)) << action_type_name(action.type);
  }
  EXPECT_TRUE(run_pc_action(timer, actions_));
  EXPECT_FALSE(toggle_state(actions_.toggles, "lamp"));
  EXPECT_FALSE(toggle_state(actions_.toggles, "inner"));
  EXPECT_EQ(timer_state(actions_.timers, "tea"), TimerState{});
}

// At least two tab-separated fields are needed. The value is trimmed, and only "1" means on.
// Fields after the second are ignored, and an empty name is allowed.
TEST(ToggleFile, ReaderSkipsLinesWithoutTwoFields) {
  const auto toggles = parse_toggles(
      "lamp\t1\n"
      "fan\t0\n"
      "spaced\t 1 \r\n"
      "word\ton\n"        // off: only "1" is on
      "extra\t1\tmore\n"
      "lonely\n"          // skipped
      "\n"
      "\t1\n"
      "last\t1");
  const ToggleMap expected{{"lamp", true},  {"fan", false}, {"spaced", true}, {"word", false},
                           {"extra", true}, {"", true},     {"last", true}};
  EXPECT_EQ(toggles, expected);
  EXPECT_EQ(parse_toggles(format_toggles(expected)), expected);
  // Lines are sorted by name whatever order the map was built in, giving a before b.
  EXPECT_EQ(format_toggles({{"b", false}, {"a", true}}), "a\t1\nb\t0\n");
}

// A name that would split its line is left out rather than read back as other toggles.
TEST(ToggleFile, ANameThatWouldSplitItsLineIsNeverWritten) {
  // Names with a tab or newline are left out of the output, so parsing gives back only toggle.a
  // and toggle.e.
  const ToggleMap flipped{{"toggle.a", true}, {"toggle.b\t1", false}, {"toggle.c\ntoggle.d", false}, {"toggle.e", false}};
  const ToggleMap expected{{"toggle.a", true}, {"toggle.e", false}};
  EXPECT_EQ(parse_toggles(format_toggles(flipped)), expected);
}

}  // namespace
}  // namespace korrimand::actions
