// Which action a press report stands for, and what the daemon does with it.

#include "daemon/press.h"

#include <gtest/gtest.h>

#include "daemon/alternates.h"
#include "home/data_dir.h"
#include "link/fake_serial_port.h"
#include "platform/files.h"
#include "support/action_specs.h"
#include "support/whole_file.h"

namespace korrimand::daemon {
namespace {

// One profile of one 4x3 page after an empty profile (its first page is the second global page).
// Slot 2 is swappable and its tap was registered as action id 5; while code.exe is in front its
// alternate taps another link. The table has 12 entries.
class Presses : public testing::Test {
 protected:
  DaemonState state;
  std::size_t log_start = 0;

  void SetUp() override {
    auto& config = state.compiled.config;
    config.cols = 4;
    config.rows = 3;
    // Profile "empty" starts at global page 0 and "work" at page 1. A slot's entry is first page
    // times 12 plus slot, so slot 2 of "work" is 12 + 2 = 14.
    config.first_pages = {0, 1};
    config.slot_taps.resize(24);
    // Entry 14 marks the slot swappable with tap id 5, the id the tests press with.
    config.slot_taps[12 + 2] = SlotTap{true, 5};
    for (int i = 0; i < 12; ++i) config.pc_actions.push_back(test::url_action("https://table/" + std::to_string(i)));
    Page page(12);
    page[2].tap = test::url_action("https://tile");
    page[2].when = {Variant{.cond = Cond{.type = CondType::app_is, .app = "code.exe"},
                            .tap = test::url_action("https://alternate")}};
    state.compiled.profiles = {Profile{.name = "empty", .pages = {Page(12)}}, Profile{.name = "work", .pages = {page}}};
    state.current_profile = 1;
    state.link = link::make_link(std::make_unique<test::FakeSerialPort>());
    log_start = whole_log().size();
  }

  static std::string whole_log() { return platform::read_file(data_dir() / "deck.log", test::whole_file).value_or(""); }
  std::string new_log() const { return whole_log().substr(log_start); }

  std::string chosen(int slot, int id) const {
    const auto* action = action_for_press(state, slot, static_cast<std::uint8_t>(id));
    return action ? action->url : "(none)";
  }
};

TEST_F(Presses, TheTileAsShownAnswersItsTapElseTheTableDoes) {
  EXPECT_EQ(chosen(2, 5), "https://table/5") << "nothing resolved yet: the entry of the tile's own tap";
  alternates_step(state);
  EXPECT_EQ(chosen(2, 5), "https://tile") << "the swappable slot's own tap";
  // "Code.exe" is expected to meet the condition written as "code.exe", so the process match
  // ignores case.
  state.foreground_process = "Code.exe";
  alternates_step(state);
  EXPECT_EQ(chosen(2, 5), "https://tile") << "the alternate's face is not on the deck yet";
  // A drawing budget lets pending_faces_step put the alternate's face on the deck. Only then does
  // the press answer with the alternate.
  state.drawing_budget = 150;
  pending_faces_step(state);
  EXPECT_EQ(chosen(2, 5), "https://alternate") << "the alternate that applies";
  EXPECT_EQ(chosen(2, 7), "https://table/7") << "a hold reports another id: the table's entry";
  EXPECT_EQ(chosen(3, 5), "https://table/5") << "not a swappable slot";
  EXPECT_EQ(chosen(2, 200), "(none)") << "past the table";
  // Page 1 has no slot entry, so the press falls back to the table.
  state.current_page = 1;  // no such page: no slot entry
  EXPECT_EQ(chosen(2, 5), "https://table/5");
  state.current_page = 0;
  state.current_profile.reset();
  EXPECT_EQ(chosen(2, 5), "https://table/5") << "no profile shown";
}

TEST_F(Presses, ReportsAreReadAndAnsweredInTheLog) {
  // The fourth byte carries the action id and the third the hold flag. A three-byte report has no
  // id and is dropped without a log line.
  handle_press(state, std::vector<std::uint8_t>{1, 2, 0});
  EXPECT_EQ(new_log(), "") << "a short report is ignored";

  handle_press(state, std::vector<std::uint8_t>{1, 2, 0, 200});
  EXPECT_NE(new_log().find("press reported action id 200, which no profile registered"), std::string::npos) << new_log();

  struct Case {
    ActionSpec action;
    std::string logged;
  };
  const Case cases[] = {
      {ActionSpec{.type = ActionType::oracle}, "oracle has nothing to run yet"},
      {ActionSpec{.type = ActionType::join_meeting}, "nothing to join: no meeting with a link"},
      {ActionSpec{.type = ActionType::extension, .action = "com.example.lamp.on"},
       "extension action failed: no capability com.example.lamp.on: its package may be uninstalled or switched off"},
      {test::url_action("http://plain"), "action failed: refusing to open http://plain: only https links are opened"},
  };
  for (const auto& c : cases) {
    // Each case replaces entry 9, which the report's fourth byte selects.
    state.compiled.config.pc_actions[9] = c.action;
    log_start = whole_log().size();
    handle_press(state, std::vector<std::uint8_t>{1, 4, 0, 9});
    EXPECT_NE(new_log().find(c.logged), std::string::npos) << c.logged << "\n" << new_log();
  }

  // A meeting without a link has nothing to join either.
  state.meeting = calendar::Meeting{"Lunch", "", 1741593600, 1741595400};
  state.compiled.config.pc_actions[9] = ActionSpec{.type = ActionType::join_meeting};
  log_start = whole_log().size();
  handle_press(state, std::vector<std::uint8_t>{1, 4, 0, 9});
  EXPECT_NE(new_log().find("nothing to join: no meeting with a link"), std::string::npos) << new_log();

  // Each press flips pinned. The second press has its hold byte set and still toggles.
  state.compiled.config.pc_actions[9] = ActionSpec{.type = ActionType::pin_toggle};
  handle_press(state, std::vector<std::uint8_t>{1, 4, 0, 9});
  EXPECT_TRUE(state.pinned);
  handle_press(state, std::vector<std::uint8_t>{1, 4, 1, 9});
  EXPECT_FALSE(state.pinned);
}

}  // namespace
}  // namespace korrimand::daemon
