// `korrimand run` as a user runs it, against a virtual deck: it connects, shows the profile it
// follows, keeps the strip fresh, serves the command line's requests and records the deck for others.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/scoped_runtime.h"
#include "support/virtual_deck.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

class DaemonProcess : public testing::Test {
 protected:
  test::ScopedRuntimeDir runtime;
  test::ScratchDir scratch;
  std::unique_ptr<platform::ChildProcess> deck;
  std::unique_ptr<platform::ChildProcess> daemon;

  std::filesystem::path data() const { return scratch.path() / "app" / "Korrimand"; }
  std::filesystem::path daemon_output() const { return scratch.path() / "daemon.out"; }

  void SetUp() override {
    ASSERT_EQ(korrimand({"version"}).exit_code, 0);  // the starter profiles
    auto started = test::start_virtual_deck("daemon-deck", scratch.path() / "card", {}, scratch.path() / "deck.out");
    ASSERT_TRUE(started.has_value()) << started.error().render();
    deck = std::move(*started);
  }

  std::vector<std::string> environment() const {
    return {"APPDATA=" + (scratch.path() / "app").string(), "XDG_RUNTIME_DIR=" + runtime.path().string(),
            "DBUS_SESSION_BUS_ADDRESS=", "DISPLAY="};
  }

  test::ProcessResult korrimand(std::vector<std::string> args) const {
    std::vector<std::string> argv{"/usr/bin/env"};
    for (const auto& variable : environment()) argv.push_back(variable);
    argv.push_back(KORRIMAND_BINARY);
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_process(argv);
  }

  void start_daemon() {
    auto arguments = environment();
    arguments.push_back(KORRIMAND_BINARY);
    arguments.push_back("run");
    auto started = platform::start_child("/usr/bin/env", arguments, daemon_output());
    ASSERT_TRUE(started.has_value()) << started.error().render();
    daemon = std::move(*started);
  }

  std::size_t count(std::string_view line) const {
    const auto text = test::read_text(daemon_output());
    std::size_t found = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++found;
    return found;
  }

  // True once the daemon's output holds `line` `times` times, within `limit`.
  bool wait_for_line(std::string_view line, std::chrono::milliseconds limit = 10s, std::size_t times = 1) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (count(line) >= times) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  nlohmann::json deck_state() const {
    return nlohmann::json::parse(test::deck_ctl("daemon-deck", {"state"}).output, nullptr, false);
  }
};

TEST_F(DaemonProcess, ConnectsFollowsServesAndCleansUp) {
  start_daemon();
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1")) << test::read_text(daemon_output());
  EXPECT_TRUE(wait_for_line("profile -> default (unidentified window)"));
  EXPECT_EQ(test::read_text(data() / "deck-device.txt"), "0.2.1");

  // A second daemon finds the first and leaves.
  const auto second = korrimand({"run"});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(test::without_stamps(second.out), "another deck daemon is already running\n");

  // The command line hands the sync over; the daemon does it on the link it holds.
  const auto sync = korrimand({"sync"});
  EXPECT_EQ(sync.exit_code, 0) << sync.out;
  EXPECT_NE(sync.out.find("asked the running deck daemon to sync"), std::string::npos) << sync.out;
  EXPECT_TRUE(wait_for_line("sync requested by Studio or `korrimand sync`"));
  EXPECT_TRUE(wait_for_line("synced 54 icon(s)", 120s)) << test::read_text(daemon_output());

  // The strip gets its status, and the deck shows the profile followed again after the sync.
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 10s, 2));
  std::this_thread::sleep_for(1500ms);
  const auto shown = deck_state();
  EXPECT_EQ(shown["profile"], 0) << shown.dump();
  EXPECT_FALSE(shown["strip"].is_null()) << shown.dump();

  // A notice is taken (its sender gets the answer) even before the strip shows notices.
  EXPECT_EQ(korrimand({"notify", "ping", "--from", "Slack"}).exit_code, 0);

  daemon->terminate();
  EXPECT_EQ(daemon->wait(5s), 0);
  EXPECT_TRUE(wait_for_line("asked to stop; quitting"));
  EXPECT_FALSE(std::filesystem::exists(data() / "deck-device.txt"));
}

}  // namespace
}  // namespace korrimand
