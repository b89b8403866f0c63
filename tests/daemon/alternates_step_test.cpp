// The daemon's alternates at the tick: a face is rendered and sent only when what a tile shows
// changes, within the budget, and presses follow the same resolution.

#include "base/clock.h"
#include "daemon/alternates.h"

#include <gtest/gtest.h>

#include <set>

#include "actions/timers.h"
#include "home/data_dir.h"
#include "link/fake_serial_port.h"
#include "platform/files.h"
#include "support/whole_file.h"

namespace korrimand::daemon {
namespace {

using test::FakeSerialPort;

Cond night() { return Cond{.type = CondType::state, .key = "night"}; }

// One 4x3 page whose alternates hold while the "night" state does: DAY becomes NIGHT, PLAIN has none,
// the live TIMER's is painted by the live repaint, ICON becomes GONE.
class AlternatesStep : public testing::Test {
 protected:
  DaemonState state;
  FakeSerialPort* port = nullptr;
  std::size_t log_start = 0;

  void SetUp() override {
    auto owned = std::make_unique<FakeSerialPort>();
    port = owned.get();
    state.link = link::make_link(std::move(owned));
    state.compiled.config.cols = 4;
    state.compiled.config.rows = 3;
    Page page(4);
    page[0] = TileSpec{.label = "DAY", .when = {Variant{.cond = night(), .label = "NIGHT", .bg = "#000000"}}};
    page[1] = TileSpec{.label = "PLAIN"};
    page[2] = TileSpec{.label = "TIMER", .live = LiveFace{.kind = LiveKind::timer},
                       .when = {Variant{.cond = night(), .label = "LATE"}}};
    page[3] = TileSpec{.label = "ICON", .when = {Variant{.cond = night(), .label = "GONE"}}};
    state.compiled.profiles = {Profile{.name = "default", .pages = {page}}};
    state.current_profile = 0;
    log_start = whole_log().size();
  }

  void set_night(bool on) { state.store = {{"night", on}}; }

  // Slots whose faces were sent since the last call, from the rows of the pixel-run frames.
  std::vector<int> slots_sent() {
    std::set<int> slots;
    for (const auto& frame : port->written_frames()) {
      if (frame.type != static_cast<std::uint8_t>(link::FrameType::blit)) continue;
      const auto payload = frame.payload();
      slots.insert((payload[2] | payload[3] << 8) / 64 * 4 + (payload[0] | payload[1] << 8) / 80);
    }
    port->writes.clear();
    return {slots.begin(), slots.end()};
  }

  void tick() {
    state.drawing_budget = 150;  // each tick's own
    alternates_step(state);
    pending_faces_step(state);
  }

  static std::string whole_log() { return platform::read_file(data_dir() / "deck.log", test::whole_file).value_or(""); }
  std::string new_log() const { return whole_log().substr(log_start); }
};

TEST_F(AlternatesStep, FacesTravelOnlyWhenWhatATileShowsChanges) {
  set_night(false);
  tick();
  EXPECT_EQ(slots_sent(), std::vector<int>{}) << "every tile shows itself, as the card has it";
  EXPECT_EQ(state.resolved_tiles.size(), 4u);
  EXPECT_EQ(state.resolved_tiles[0].label, "DAY");

  set_night(true);
  tick();
  EXPECT_EQ(slots_sent(), (std::vector<int>{0, 3})) << "the live tile is painted by the live repaint";
  EXPECT_EQ(state.resolved_tiles[0].label, "NIGHT");
  EXPECT_EQ(state.resolved_tiles[2].label, "LATE") << "a live tile's tap and label follow all the same";

  tick();
  EXPECT_EQ(slots_sent(), std::vector<int>{}) << "nothing changed";

  set_night(false);
  tick();
  EXPECT_EQ(slots_sent(), (std::vector<int>{0, 3})) << "back to their own faces";
}

TEST_F(AlternatesStep, WhatTheBudgetCannotTakeWaitsForTheNextTick) {
  set_night(true);
  state.drawing_budget = 0;
  alternates_step(state);
  pending_faces_step(state);
  EXPECT_EQ(slots_sent(), std::vector<int>{});
  EXPECT_EQ(state.resolved_tiles[0].label, "DAY") << "until its face is on the deck, a press runs the old tap";
  EXPECT_EQ(state.resolved_tiles[2].label, "LATE") << "a live tile has no face to wait for";
  state.drawing_budget = 1;  // one upload may start and is sent whole
  pending_faces_step(state);
  EXPECT_EQ(slots_sent(), std::vector<int>{0});
  EXPECT_EQ(state.resolved_tiles[0].label, "NIGHT");
  EXPECT_EQ(state.resolved_tiles[3].label, "ICON");
  state.drawing_budget = 150;
  pending_faces_step(state);
  EXPECT_EQ(slots_sent(), std::vector<int>{3});
}

TEST_F(AlternatesStep, AFaceThatCannotBeRenderedIsLoggedAndTheSlotLeftAsItWas) {
  state.compiled.profiles[0].pages[0][3].icon = "no-such-picture.png";
  set_night(true);
  tick();
  EXPECT_EQ(slots_sent(), std::vector<int>{0});
  EXPECT_NE(new_log().find("tile 3: loading icon "), std::string::npos) << new_log();
  EXPECT_EQ(state.resolved_tiles[3].label, "ICON") << "presses run what the slot still shows";
}

// The context the tick gives conditions: the next meeting from the calendar, the window in front,
// the store and the clock the tick read.
TEST_F(AlternatesStep, ConditionsReadTheMeetingTheWindowTheStoreAndTheClock) {
  const auto now = unix_seconds_now();
  state.meeting = calendar::Meeting{.title = "Design review", .link = "", .start = now + 300, .end = now + 3600};
  state.foreground_process = "code.exe";
  state.tick_time = platform::LocalTime{.year = 2026, .month = 12, .day = 14, .weekday = 1, .hour = 9, .minute = 30, .second = 0};
  set_night(true);
  const auto context = cond_context(state);
  EXPECT_TRUE(context.meeting_known);
  EXPECT_NEAR(static_cast<double>(context.seconds_to_meeting), 300, 2);
  EXPECT_EQ(context.process, "code.exe");
  EXPECT_EQ(context.minute_of_day, 9 * 60 + 30);
  EXPECT_EQ(context.event, nullptr);
  EXPECT_TRUE(eval_cond(Cond{.type = CondType::meeting_within, .minutes = 5}, context));
  EXPECT_TRUE(eval_cond(Cond{.type = CondType::state, .key = "night"}, context));

  state.meeting.reset();
  EXPECT_FALSE(cond_context(state).meeting_known);
}

}  // namespace
}  // namespace korrimand::daemon
