// Timers: what a press does at a given moment, when a countdown finishes, and deck-timers.tsv.

#include "actions/timers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "actions/state_folder.h"

namespace korrimand::actions {
namespace {

// A fixed instant in epoch seconds, so every step time is an exact sum. It is large enough that
// timer_epoch - 100 is still a valid unsigned value.
constexpr std::uint64_t timer_epoch = 1'700'000'000;
// The lengths that finish_due_timers checks against: tea counts down 60 s, and watch has length 0,
// which the stopwatch test expects never to finish.
const std::map<std::string, std::uint32_t> compiled_lengths{{"tea", 60}, {"watch", 0}};

using TimerFiles = test::ActionStateTest;

// Elapsed time is accumulated plus (now - started) while started is non-zero. A started of 0 means
// paused. Examples: 7 + (epoch+5 - epoch) = 12; with a clock before the start, nothing is added
// and the result stays 7.
TEST(TimerElapsed, CountsOnlyWhileRunningAndNeverBackwards) {
  EXPECT_EQ(elapsed_seconds({}, timer_epoch), 0u);
  EXPECT_EQ(elapsed_seconds({.accumulated = 7}, timer_epoch), 7u);
  EXPECT_EQ(elapsed_seconds({.accumulated = 7, .started = timer_epoch}, timer_epoch + 5), 12u);
  EXPECT_EQ(elapsed_seconds({.accumulated = 7, .started = timer_epoch}, timer_epoch - 100), 7u);
}

// Each step presses (or, with no action, only asks which timers finished) at an instant and looks
// at the state and what finished.
struct TimerStep {
  // The instant, in epoch seconds, of the press or of the finish check.
  std::uint64_t at;
  const char* action;  // nullptr: the tick's finish check alone
  // The state expected for the timer after this step.
  TimerState expected;
  // The names expected back from finish_due_timers. This list is always empty for a press step,
  // because play_timer only fills it on a check.
  std::vector<std::string> finished;
};

// Plays the steps against one timer. After each step it compares that timer's state and the list
// of finished names, and tags any failure with the timer name and step index.
void play_timer(Timers& timers, const char* name, std::uint32_t secs, const std::vector<TimerStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& step = steps[i];
    std::vector<std::string> finished;
    if (step.action) {
      timer_press(timers, step.action, name, secs, step.at);
    } else {
      finished = finish_due_timers(timers, compiled_lengths, step.at);
    }
    EXPECT_EQ(timer_state(timers, name), step.expected) << name << " step " << i;
    EXPECT_EQ(finished, step.finished) << name << " step " << i;
  }
}

// The state reads {accumulated, started, finished}. The run pauses at +20, holding 20. It resumes
// at +1000. At +1039 it shows 20+39 = 59, which is not due. At +1040 it reaches 60 and finishes,
// once only. At +1200 the press on the run-out countdown restarts it from 0 instead of pausing it.
TEST_F(TimerFiles, CountdownPausesResumesFinishesOnceAndRestartsOnAPress) {
  play_timer(actions_.timers, "tea", 60,
       {
           {timer_epoch, "start_stop", {0, timer_epoch, false}, {}},
           {timer_epoch + 20, "start_stop", {20, 0, false}, {}},      // paused after 20 s
           {timer_epoch + 500, nullptr, {20, 0, false}, {}},          // paused time does not count
           {timer_epoch + 1000, "start_stop", {20, timer_epoch + 1000, false}, {}},
           {timer_epoch + 1039, nullptr, {20, timer_epoch + 1000, false}, {}},  // 59 s
           {timer_epoch + 1040, nullptr, {20, timer_epoch + 1000, true}, {"tea"}},
           {timer_epoch + 1100, nullptr, {20, timer_epoch + 1000, true}, {}},  // no second notice; it keeps counting
           {timer_epoch + 1200, "start_stop", {0, timer_epoch + 1200, false}, {}},  // run out: a press restarts at 0
           {timer_epoch + 1260, nullptr, {0, timer_epoch + 1200, true}, {"tea"}},
       });
}

// The pause at +100000 stores 100000 seconds. Resuming sets a new start. reset returns the default
// state, and the next press starts again from 0.
TEST_F(TimerFiles, StopwatchNeverFinishesAndAPressPausesOrResumesIt) {
  play_timer(actions_.timers, "watch", 0,
       {
           {timer_epoch, "start_stop", {0, timer_epoch, false}, {}},
           {timer_epoch + 100000, nullptr, {0, timer_epoch, false}, {}},
           {timer_epoch + 100000, "start_stop", {100000, 0, false}, {}},
           {timer_epoch + 100010, "start_stop", {100000, timer_epoch + 100010, false}, {}},
           {timer_epoch + 100015, "reset", {}, {}},
           {timer_epoch + 100020, "start_stop", {0, timer_epoch + 100020, false}, {}},
       });
}

// After the finish at +60, the press at +50 (clock moved back) finds only 50 s elapsed, which is
// under 60. So the press pauses the timer rather than restarting it, and the finished flag is
// kept. reset clears the flag. A paused timer at 0 never finishes later.
TEST_F(TimerFiles, ResetClearsAFinishedCountdownAndAPauseKeepsTheFlag) {
  play_timer(actions_.timers, "tea", 60,
       {
           {timer_epoch, "start_stop", {0, timer_epoch, false}, {}},
           {timer_epoch + 60, nullptr, {0, timer_epoch, true}, {"tea"}},
           {timer_epoch + 50, "start_stop", {50, 0, true}, {}},  // a clock set back: 50 s, not run out
           {timer_epoch + 70, "reset", {0, 0, false}, {}},
           {timer_epoch + 200, nullptr, {0, 0, false}, {}},
       });
}

// Only names in the lengths map are checked. The pressed "not compiled_lengths" timer never
// finishes, and the unpressed "never pressed" entry is not reported. Due names come back in name
// order: alpha before zulu, even though zulu was pressed first.
TEST_F(TimerFiles, OnlyCompiledCountdownsFinishInNameOrder) {
  timer_press(actions_.timers, "start_stop", "zulu", 5, timer_epoch);
  timer_press(actions_.timers, "start_stop", "alpha", 5, timer_epoch);
  timer_press(actions_.timers, "start_stop", "not compiled_lengths", 5, timer_epoch);
  const std::map<std::string, std::uint32_t> lengths{{"zulu", 5}, {"alpha", 5}, {"never pressed", 1}};
  EXPECT_EQ(finish_due_timers(actions_.timers, lengths, timer_epoch + 5), (std::vector<std::string>{"alpha", "zulu"}));
  EXPECT_FALSE(timer_state(actions_.timers, "not compiled_lengths").finished);
}

// Every press and every finish rewrites deck-timers.tsv. Each line is name, accumulated, started
// and finished, separated by tabs and sorted by name, so "b\xC3\xA9" sorts before tea. Its second
// press at +4 pauses it with 4-1 = 3 seconds. The finish at +60 sets tea's last field to 1.
TEST_F(TimerFiles, EveryChangeRewritesTheFileWhichLoadsBack) {
  timer_press(actions_.timers, "start_stop", "tea", 60, timer_epoch);
  EXPECT_EQ(data_file("deck-timers.tsv"), fmt::format("tea\t0\t{}\t0\n", timer_epoch));
  timer_press(actions_.timers, "start_stop", "b\xC3\xA9", 0, timer_epoch + 1);
  timer_press(actions_.timers, "start_stop", "b\xC3\xA9", 0, timer_epoch + 4);
  ASSERT_EQ(finish_due_timers(actions_.timers, compiled_lengths, timer_epoch + 60), std::vector<std::string>{"tea"});
  EXPECT_EQ(data_file("deck-timers.tsv"), fmt::format("b\xC3\xA9\t3\t0\t0\ntea\t0\t{}\t1\n", timer_epoch));

  // A folder with no timers file loads as empty, so any name reads as the default state.
  EXPECT_EQ(timer_state(load_timers(scratch_.path() / "elsewhere"), "tea"), TimerState{});
  auto loaded = load_timers(data_folder());
  EXPECT_EQ(timer_state(loaded, "tea"), (TimerState{0, timer_epoch, true}));
  EXPECT_EQ(timer_state(loaded, "b\xC3\xA9"), (TimerState{3, 0, false}));
  // Finished before the restart: no second notice.
  EXPECT_TRUE(finish_due_timers(loaded, compiled_lengths, timer_epoch + 61).empty());
}

// Rules shown by the cases below. Fields are trimmed of spaces and a trailing \r. Fields past the
// fourth are ignored. Lines with fewer than four fields are skipped. Numbers must be non-negative
// decimals that fit in 64 bits. The flag is true only for "1", so "yes" reads as false. Blank
// lines are skipped, and a last line without a newline is still read.
TEST(TimerFile, ReaderSkipsMalformedLinesAndWriterRoundTrips) {
  const auto timers = parse_timers(
      "tea\t10\t1700000000\t1\n"
      "spaced\t 5 \t 0 \t 1 \r\n"
      "extra\t1\t2\t0\tignored\n"
      "\t4\t0\t0\n"              // an empty name is a name
      "three fields\t1\t2\n"     // skipped
      "negative\t-1\t0\t0\n"     // skipped
      "word\tten\t0\t0\n"        // skipped
      "huge\t99999999999999999999\t0\t0\n"  // skipped: past 64 bits
      "flag\t1\t0\tyes\n"
      "\n"
      "last\t7\t8\t1");
  const TimerMap expected{
      {"tea", {10, 1700000000, true}}, {"spaced", {5, 0, true}}, {"extra", {1, 2, false}},
      {"", {4, 0, false}},             {"flag", {1, 0, false}},  {"last", {7, 8, true}},
  };
  EXPECT_EQ(timers, expected);
  // Formatting the expected map and parsing it again must give the same map.
  EXPECT_EQ(parse_timers(format_timers(expected)), expected);
  // Lines are ordered by name bytes, so uppercase "B" comes before "a".
  EXPECT_EQ(format_timers({{"a", {1, 2, true}}, {"B", {0, 0, false}}}), "B\t0\t0\t0\na\t1\t2\t1\n");
}

// A name that would split its line is left out rather than read back as other timers.
TEST(TimerFile, ANameThatWouldSplitItsLineIsNeverWritten) {
  // A tab or newline in a name would make the line parse as other fields or other timers. Those
  // entries are dropped, while the empty name is kept.
  const TimerMap timers{{"tea", {60, 0, false}},
                        {"fake\t99\t0\t1", {1, 0, false}},
                        {"egg\nwatch", {2, 0, false}},
                        {"", {3, 0, true}}};
  const TimerMap expected{{"tea", {60, 0, false}}, {"", {3, 0, true}}};
  EXPECT_EQ(parse_timers(format_timers(timers)), expected);
}

}  // namespace
}  // namespace korrimand::actions
