// The daemon killed at each step of writing its state files (the platform's fault switch) while it
// serves a press on the virtual deck: the toggles, the timers and the usage log hold the old
// content or the new one, whole, and the next daemon reads them and goes on. And `sync` killed while
// it saves what the card holds: the next sync still brings the card up to date.

#include <fmt/format.h>

#include <array>
#include <functional>

#include "actions/timers.h"
#include "actions/toggles.h"
#include "daemon/daemon_process.h"
#include "platform/write_faults.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

enum FaultSlot : int { mic_slot, stopwatch_slot };

constexpr std::array<const char*, 5> fault_steps{"created", "half_written", "written", "flushed", "renamed"};

std::size_t lines_in(std::string_view text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

struct StateFileCase {
  const char* name;
  const char* file;  ///< in the data folder
  FaultSlot slot;    ///< the tile whose press writes it
  /// Whether `now` is a whole new version of `old`, as the press writes it.
  std::function<bool(const std::string& old, const std::string& now)> whole_new;
};

const std::array<StateFileCase, 3> state_files{{
    {"toggles", "deck-toggles.tsv", mic_slot,
     [](const std::string& old, const std::string& now) {
       const auto before = actions::parse_toggles(old);
       const auto after = actions::parse_toggles(now);
       return actions::format_toggles(after) == now && after.contains("toggle.mic") &&
              after.at("toggle.mic") != before.at("toggle.mic");
     }},
    {"timers", "deck-timers.tsv", stopwatch_slot,
     [](const std::string& old, const std::string& now) {
       const auto after = actions::parse_timers(now);
       return now != old && actions::format_timers(after) == now && after.contains("watch");
     }},
    {"usage_log", "deck-usage.tsv", mic_slot,
     [](const std::string& old, const std::string& now) {
       return now.starts_with(old) && now.ends_with('\n') && lines_in(now) > lines_in(old);
     }},
}};

class DaemonWriteFaults : public test::DaemonProcess, public testing::WithParamInterface<StateFileCase> {
 protected:
  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    const ordered_json toggle = {{"label", "MIC"}, {"tap", {{"type", "toggle"}, {"state", "toggle.mic"}}}};
    const ordered_json watch = {{"label", "WATCH"},
                                {"live", "timer"},
                                {"tap", {{"type", "timer"}, {"action", "start_stop"}, {"name", "watch"}, {"secs", 0}}}};
    const ordered_json profile = {{"name", "default"}, {"pages", ordered_json::array({ordered_json::array({toggle, watch})})}};
    use_only_profile(profile.dump(2) + "\n");
    if (HasFatalFailure()) return;
    ASSERT_EQ(korrimand({"usage", "on"}).exit_code, 0);
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
  }

  std::string state_file(const char* name) const { return test::read_text(data() / name); }

  // A daemon that follows the profile, ready for presses.
  void start_following() {
    const auto line = "profile -> default (unidentified window)";
    const auto before = count(line);
    start_daemon();
    ASSERT_TRUE(wait_for_line(line, 20s, before + 1)) << output();
  }

  void stop_daemon() {
    daemon->terminate();
    ASSERT_EQ(daemon->wait(10s), 0) << output();
  }

  void tap(FaultSlot slot) const { ASSERT_EQ(ctl({"tap", std::to_string(slot)}).exit_code, 0); }

  // Taps until the file changes from `old`; false when it never does.
  bool tap_until_changed(FaultSlot slot, const char* file, const std::string& old) const {
    tap(slot);
    return eventually([&] { return state_file(file) != old; }, 20s);
  }
};

TEST_P(DaemonWriteFaults, KilledAtEachStepLeavesTheOldFileOrTheNewWhole) {
  const auto& the_case = GetParam();
  start_following();
  ASSERT_TRUE(tap_until_changed(the_case.slot, the_case.file, "")) << output();
  stop_daemon();

  for (const char* step : fault_steps) {
    SCOPED_TRACE(step);
    const auto old = state_file(the_case.file);
    extra_environment = {fmt::format("{}={}:{}", platform::write_fault_variable, step, the_case.file)};
    start_following();
    tap(the_case.slot);
    ASSERT_EQ(daemon->wait(20s), platform::write_fault_exit_code) << "the switch never fired\n" << output();
    const auto left = state_file(the_case.file);
    if (std::string_view(step) == "renamed") {
      EXPECT_TRUE(the_case.whole_new(old, left)) << "old:\n" << old << "left:\n" << left;
    } else {
      EXPECT_EQ(left, old);
    }

    // The next daemon reads what was left and the press after it is written whole.
    extra_environment.clear();
    start_following();
    ASSERT_TRUE(tap_until_changed(the_case.slot, the_case.file, left)) << output();
    EXPECT_TRUE(the_case.whole_new(left, state_file(the_case.file)));
    stop_daemon();
  }
}

INSTANTIATE_TEST_SUITE_P(StateFiles, DaemonWriteFaults, testing::ValuesIn(state_files),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

class SyncWriteFaults : public test::DaemonProcess {};

TEST_F(SyncWriteFaults, KilledWhileSavingWhatTheCardHoldsTheNextSyncCatchesUp) {
  start_deck();
  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  const auto cache = data() / "deck-sync.json";
  for (std::size_t index = 0; index < fault_steps.size(); ++index) {
    const char* step = fault_steps[index];
    SCOPED_TRACE(step);
    const auto old = test::read_text(cache);
    ASSERT_FALSE(old.empty());
    // A new label each time: the sync has a face to push and a new record to save.
    const ordered_json tile = {{"label", fmt::format("T{}", index)}};
    use_only_profile(ordered_json{{"name", "default"}, {"pages", {{tile}}}}.dump(2) + "\n");
    extra_environment = {fmt::format("{}={}:deck-sync.json", platform::write_fault_variable, step)};
    EXPECT_EQ(korrimand({"sync"}).exit_code, platform::write_fault_exit_code);
    extra_environment.clear();
    const auto left = test::read_text(cache);
    if (std::string_view(step) == "renamed") {
      EXPECT_NE(left, old);
      EXPECT_TRUE(nlohmann::json::accept(left)) << left;
    } else {
      EXPECT_EQ(left, old);
    }
    const auto next = korrimand({"sync"});
    EXPECT_EQ(next.exit_code, 0) << next.out << next.err;
    // The record the last sync saved is whole: the one after it has nothing to push.
    const auto again = korrimand({"sync"});
    EXPECT_NE((again.out + again.err).find("(0 icon(s) pushed"), std::string::npos) << again.out << again.err;
  }
}

}  // namespace
}  // namespace korrimand
