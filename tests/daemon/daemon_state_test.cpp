// Two daemon states in one process share nothing: each draws over its own backdrop and keeps its own
// toggles and timers.

#include "daemon/state.h"

#include <gtest/gtest.h>

#include "daemon/dial.h"
#include "daemon/press.h"
#include "actions/action_builders.h"
#include "daemon/strip_accent.h"
#include "link/fake_serial_port.h"
#include "support/scratch_dir.h"

namespace korrimand::daemon {
namespace {

// The work profile's screen colour "#C03020" as an Rgb; a dial drawn over that profile's backdrop
// must show it in its corner.
constexpr Rgb brick{0xC0, 0x30, 0x20};

// One profile of one 4x3 page; action id 0 flips "lamp", id 1 starts the "tea" countdown.
void set_up(DaemonState& state, const std::filesystem::path& data_folder) {
  // A 4x3 grid gives 12 slots, so slot_taps and the single Page(12) are sized to match; pc_actions
  // index 0 is the "lamp" toggle and index 1 the 60-second "tea" timer.
  auto& config = state.compiled.config;
  config.cols = 4;
  config.rows = 3;
  config.first_pages = {0};
  config.slot_taps.resize(12);
  ActionSpec tea{.type = ActionType::timer};
  tea.action = "start_stop";
  tea.name = "tea";
  tea.secs = 60;
  config.pc_actions = {test::toggle_action("lamp"), tea};
  Profile profile{.name = "work", .pages = {Page(12)}};
  profile.screen = ScreenSpec{.color = "#C03020"};
  state.compiled.profiles = {profile};
  state.current_profile = 0;
  // Each state gets its own fake port and loads its action state from its own data folder, so any
  // file one state writes can only land in that state's folder.
  state.link = link::make_link(std::make_unique<test::FakeSerialPort>());
  state.actions = actions::load_action_state(data_folder);
}

TEST(TwoDaemonStates, EachDrawsOverItsOwnBackdropAndKeepsItsOwnActions) {
  const test::ScratchDir scratch;
  DaemonState first;
  DaemonState second;
  set_up(first, scratch.path() / "first");
  set_up(second, scratch.path() / "second");

  // Only the first state is shown a backdrop; the second never is, so its dial face must sit over
  // default_screen_colour, not over brick.
  show_backdrop(first, 0);
  ASSERT_TRUE(first.backdrop);
  dial_step(first);
  dial_step(second);
  ASSERT_TRUE(first.dial_face && second.dial_face);
  EXPECT_EQ(pixel_at(first.dial_face->under, 0, 0), brick);
  EXPECT_EQ(pixel_at(second.dial_face->under, 0, 0), default_screen_colour) << "drawn over the other's backdrop";

  // Going by the checks below, the first press flips "lamp" and the second starts "tea"; each
  // state must see only its own press.
  handle_press(first, std::vector<std::uint8_t>{1, 0, 0, 0});
  handle_press(second, std::vector<std::uint8_t>{1, 1, 0, 1});
  EXPECT_TRUE(actions::toggle_state(first.actions.toggles, "lamp"));
  EXPECT_FALSE(actions::toggle_state(second.actions.toggles, "lamp"));
  EXPECT_EQ(actions::timer_state(first.actions.timers, "tea").started, 0u);
  EXPECT_NE(actions::timer_state(second.actions.timers, "tea").started, 0u);
  // The saved files prove the state went to disk in each state's own folder: toggles only under
  // "first", timers only under "second".
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "first" / "deck-toggles.tsv"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "second" / "deck-toggles.tsv"));
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "second" / "deck-timers.tsv"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "first" / "deck-timers.tsv"));
}

}  // namespace
}  // namespace korrimand::daemon
