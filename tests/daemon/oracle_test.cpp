// What the daemon writes to the usage log and what the oracle holds: presses, the program in front
// (never its title), and a tap on an oracle tile counted as a press of the tile it runs.

#include "daemon/oracle.h"

#include <gtest/gtest.h>

#include "daemon/alternates.h"
#include "daemon/press.h"
#include "daemon/linked_pass.h"
#include "home/data_dir.h"
#include "link/fake_serial_port.h"
#include "platform/files.h"
#include "usage/usage_fixture.h"
#include "support/whole_file.h"

namespace korrimand::daemon {
namespace {

enum WorkSlot : int { build, test_slot, oracle_slot };

TileSpec work_tile(std::string label, ActionSpec tap) { return {.label = std::move(label), .tap = std::move(tap)}; }

// The profile "work" of one 4x3 page shown, the usage log switched on and empty. A press reports the
// slot's number as its action id: BUILD and TEST stand for deck-side actions, ORACLE for the oracle.
class DaemonUsage : public testing::Test {
 protected:
  DaemonState state;

  void SetUp() override {
    ASSERT_TRUE(platform::replace_file(data_dir() / "deck-usage.txt", "1"));
    std::filesystem::remove(log_file());
    const ActionSpec nothing{.type = ActionType::shell, .command = "true"};
    Page page{work_tile("BUILD", nothing), work_tile("TEST", nothing), work_tile("ORACLE", {.type = ActionType::oracle})};
    page.resize(12);
    state.compiled.profiles = {Profile{.name = "work", .pages = {page}}};
    auto& config = state.compiled.config;
    config.cols = 4;
    config.rows = 3;
    config.first_pages = {0};
    config.slot_taps.resize(12);
    config.pc_actions = {ActionSpec{}, ActionSpec{}, ActionSpec{.type = ActionType::oracle}};
    state.current_profile = 0;
    state.link = link::make_link(std::make_unique<test::FakeSerialPort>());
    alternates_step(state);  // the tiles as the deck shows them
  }
  void TearDown() override { std::filesystem::remove(data_dir() / "deck-usage.txt"); }

  static std::filesystem::path log_file() { return data_dir() / "deck-usage.tsv"; }
  static std::string log() { return platform::read_file(log_file(), test::whole_file).value_or(""); }

  // The log's lines without their times.
  static std::vector<std::string> records() {
    std::vector<std::string> found;
    const auto text = log();
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find('\n', at);
      const auto line = text.substr(at, end - at);
      found.push_back(line.substr(line.find('\t') + 1));
      at = end + 1;
    }
    return found;
  }

  void press(int slot, bool hold = false) {
    handle_press(state, std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(slot), hold ? std::uint8_t{1} : std::uint8_t{0},
                                                   static_cast<std::uint8_t>(slot)});
  }
};

TEST_F(DaemonUsage, TheProgramInFrontIsRecordedWhenItChangesAndItsTitleNever) {
  const auto in_front = [&](std::string process, std::string title) {
    state.foreground_process = std::move(process);
    state.foreground_title = std::move(title);
    announce_application(state);
  };
  in_front("code.exe", "secret plans.txt - Code");
  in_front("code.exe", "secret plans.txt - Code");
  in_front("code.exe", "another title");
  in_front("", "");  // no window in front: remembered, not recorded
  in_front("code.exe", "secret plans.txt - Code");
  in_front("", "a window whose process could not be read");
  in_front("chrome.exe", "inbox - mail");
  EXPECT_EQ(records(), (std::vector<std::string>{"app\tcode.exe", "app\tcode.exe", "app\tchrome.exe"}));
  for (const char* title : {"secret", "title", "inbox", "read"}) EXPECT_EQ(log().find(title), std::string::npos) << title;
}

TEST_F(DaemonUsage, NothingIsRecordedWhileTheSwitchIsOff) {
  ASSERT_TRUE(platform::replace_file(data_dir() / "deck-usage.txt", "0"));
  state.foreground_process = "code.exe";
  announce_application(state);
  press(build);
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST_F(DaemonUsage, PressesAreRecordedAndAnOracleTapCountsAsTheTileItRuns) {
  press(build);
  press(test_slot, true);
  press(oracle_slot);  // no suggestion: the oracle tile itself
  EXPECT_EQ(records(), (std::vector<std::string>{"press\twork\t0\t0\ttap", "press\twork\t0\t1\thold",
                                                 "press\twork\t0\t2\ttap"}));
  EXPECT_EQ(state.suggestion, std::nullopt);

  // Thirteen recent BUILD -> TEST pairs: after BUILD the oracle offers TEST.
  std::string pattern;
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  for (int k = 12; k >= 0; --k) {
    pattern += test::press_line(now - 3600 - 600 * k, "work", 0, build);
    pattern += test::press_line(now - 3570 - 600 * k, "work", 0, test_slot);
  }
  ASSERT_TRUE(platform::replace_file(log_file(), pattern));
  press(build);
  EXPECT_EQ(state.suggestion, (usage::Suggestion{{0, test_slot}, "TEST"}));
  press(oracle_slot, true);  // a hold is the oracle tile's own
  press(build);
  press(oracle_slot);
  const auto recorded = records();
  EXPECT_EQ(std::vector<std::string>(recorded.end() - 4, recorded.end()),
            (std::vector<std::string>{"press\twork\t0\t0\ttap", "press\twork\t0\t2\thold", "press\twork\t0\t0\ttap",
                                      "press\twork\t0\t1\ttap"}));
  EXPECT_EQ(state.suggestion, std::nullopt) << "nothing follows TEST";

  // A profile change asks afresh, with no press yet: nothing is supported.
  state.suggestion = usage::Suggestion{{0, test_slot}, "TEST"};
  announce_profile(state);
  EXPECT_EQ(state.suggestion, std::nullopt);
  EXPECT_EQ(state.announced_profile, 0u);
}

}  // namespace
}  // namespace korrimand::daemon
