// `korrimand run` on a desktop: a real daemon process and a virtual deck, on a private session bus
// where the test plays the notification server, the StatusNotifierWatcher and the panel that reads
// the icon and the menu and clicks through dbusmenu.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <functional>

#include "daemon/daemon_process.h"
#include "support/built_paths.h"
#include "support/session_bus.h"
#include "support/sni_desktop_posix.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using test::SeenBalloon;

constexpr auto sync_patience = 120s;

// dbusmenu ids of the menu's lines, from 1 (item i of the menu is i + 1).
namespace line {
constexpr int status = 1;
constexpr int sync_now = 4;
constexpr int reconnect = 5;
constexpr int firmware = 6;
constexpr int pin = 8;
constexpr int autostart = 9;
constexpr int quit = 13;
}  // namespace line

// The menu of a connected daemon that shows "default"; checked lines are set by the test.
const std::vector<std::string> connected_menu{
    "0 children-display=\"submenu\"",
    "1 enabled=false, label=\"Connected - profile: default\"",
    "2 type=\"separator\"",
    "3 enabled=true, label=\"Open Studio\"",
    "4 enabled=true, label=\"Sync now\"",
    "5 enabled=true, label=\"Reconnect\"",
    "6 enabled=true, label=\"Reflash deck firmware (0.2.1)\"",
    "7 type=\"separator\"",
    "8 enabled=true, label=\"Pin auto-follow\"",
    "9 enabled=true, label=\"Start at log-in\"",
    "10 type=\"separator\"",
    "11 enabled=true, label=\"Open log\"",
    "12 type=\"separator\"",
    "13 enabled=true, label=\"Quit\"",
};

std::string checked(std::string line) { return line + ", toggle-state=1, toggle-type=\"checkmark\""; }

SeenBalloon balloon(std::string icon, std::string summary, std::string body) {
  return {"Korrimand", std::move(icon), std::move(summary), std::move(body), -1};
}

SeenBalloon info(std::string body) { return balloon("dialog-information", "Korrimand", std::move(body)); }

class DaemonTray : public test::DaemonProcess {
 protected:
  test::PrivateSessionBus bus;
  test::SniDesktop desktop{true, true};
  std::unique_ptr<test::SniPanel> panel;

  void SetUp() override {
    DaemonProcess::SetUp();
    bus_address = bus.address();
  }

  // The daemon goes before the bus it is on.
  void TearDown() override {
    panel.reset();
    if (!daemon) return;
    daemon->terminate();
    (void)daemon->wait(5s);
  }

  // Starts the daemon and opens a panel on its icon once the icon has registered.
  void start_daemon_on_desktop() {
    start_daemon();
    ASSERT_TRUE(desktop.wait_for_registrations(1)) << output();
    panel = std::make_unique<test::SniPanel>(desktop.registered().at(0));
  }

  // The menu as the panel reads it, without the revision.
  std::vector<std::string> menu() {
    auto lines = panel->layout();
    lines.erase(lines.begin());
    return lines;
  }

  std::string menu_line(int id) {
    const auto lines = panel->layout(id);
    return lines.size() == 2 ? lines[1] : lines.front();
  }

  bool menu_line_becomes(int id, const std::string& expected) {
    return eventually([&] { return menu_line(id) == expected; });
  }

  std::size_t balloons_saying(std::string_view body) const {
    const auto seen = desktop.balloons();
    return static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(), [&](const SeenBalloon& b) { return b.body == body; }));
  }

  bool wait_for_balloon_saying(std::string_view body, std::size_t times = 1) const {
    return desktop.wait_for_balloons([&](const std::vector<SeenBalloon>& seen) {
      return static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(), [&](const SeenBalloon& b) {
               return b.body == body;
             })) >= times;
    });
  }

  // A second `korrimand run` is answered with a balloon at the start of a pass. When the second of
  // two such balloons shows, every pass that had begun before the first one has ended: whatever
  // work those passes were asked for has been done and logged.
  void wait_for_the_loop() {
    for (int i = 0; i < 2; ++i) {
      const auto before = balloons_saying("Already running");
      ASSERT_EQ(korrimand({"run"}).exit_code, 0);
      ASSERT_TRUE(wait_for_balloon_saying("Already running", before + 1)) << output();
    }
  }

  void click(int id) { ASSERT_EQ(panel->click(id), "") << id; }
};

TEST_F(DaemonTray, BalloonsTellOfASecondStartAndOfSyncsThatWorkOrFail) {
  start_deck();
  start_daemon_on_desktop();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)")) << output();

  const auto second = korrimand({"run"});
  EXPECT_EQ(second.exit_code, 0);
  ASSERT_TRUE(wait_for_balloon_saying("Already running")) << output();

  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  ASSERT_TRUE(wait_for_line("synced 54 icon(s)", sync_patience)) << output();
  ASSERT_TRUE(wait_for_balloon_saying("Synced 54 icon(s)"));
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 10s, 2)) << output();

  // The profiles folder stops compiling while the daemon runs: the sync asked from the tray fails
  // and the deck keeps what it has, on the same link.
  const auto card_before = deck_state();
  test::spit(data() / "profiles" / "broken.json", "{\"name\": \"broken\", \"pages\": [");
  click(line::sync_now);
  ASSERT_TRUE(desktop.wait_for_balloons_titled("Sync failed")) << output();
  const auto failed = balloon("dialog-error", "Sync failed",
                              fmt::format("parsing {}: EOF while parsing a list at line 1 column 29",
                                          (data() / "profiles" / "broken.json").string()));
  EXPECT_EQ(count(fmt::format("sync failed: {}\n", failed.body)), 1u) << output();
  EXPECT_EQ(desktop.balloons(),
            (std::vector<SeenBalloon>{info("Already running"), info("Synced 54 icon(s)"), failed}));
  const auto card_after = deck_state();
  EXPECT_EQ(card_after["files"], card_before["files"]);
  EXPECT_EQ(card_after["config"], card_before["config"]);
  EXPECT_EQ(count("connected: panel"), 1u) << output();
  EXPECT_EQ(count("link lost"), 0u) << output();
  EXPECT_EQ(panel->property("ToolTip"), "icon \"input-tablet\" title \"Korrimand - panel 0x9341\" description \"\"");
}

TEST_F(DaemonTray, WithoutADeckASyncIsRefusedWithABalloon) {
  start_daemon_on_desktop();
  ASSERT_TRUE(wait_for_line("no deck: ")) << output();
  EXPECT_EQ(panel->property("IconName"), "\"network-offline\"");
  EXPECT_EQ(panel->property("ToolTip"), "icon \"network-offline\" title \"Korrimand - no deck connected\" description \"\"");
  EXPECT_EQ(menu_line(line::status), "1 enabled=false, label=\"No deck connected\"");
  EXPECT_EQ(menu_line(line::firmware), "6 enabled=false, label=\"Update deck firmware\"");

  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  ASSERT_TRUE(wait_for_balloon_saying("No deck connected")) << output();
  EXPECT_EQ(desktop.balloons(), (std::vector<SeenBalloon>{balloon("dialog-warning", "Korrimand", "No deck connected")}));
  EXPECT_EQ(count("synced"), 0u);
}

TEST_F(DaemonTray, ADeckOfAnOlderProtocolIsAnnouncedOnceAndOfferedTheUpdate) {
  start_deck({"--protocol", "2"});
  start_daemon_on_desktop();
  ASSERT_TRUE(desktop.wait_for_balloons_titled("Deck needs a firmware update")) << output();
  EXPECT_EQ(desktop.balloons(),
            (std::vector<SeenBalloon>{balloon("dialog-warning", "Deck needs a firmware update",
                                              "It speaks an older protocol and cannot sync. Update it to 0.2.1 from "
                                              "the tray menu or in Studio.")}));
  EXPECT_TRUE(menu_line_becomes(line::firmware, "6 enabled=true, label=\"Update deck firmware to 0.2.1\""))
      << menu_line(line::firmware);
  EXPECT_EQ(menu_line(line::status), "1 enabled=false, label=\"No deck connected\"");

  // Every attempt rewrites the record of the deck it met: two more of them show no balloon again.
  const auto record = data() / "deck-device.txt";
  const auto reason = test::read_text(record);
  EXPECT_TRUE(reason.starts_with("0.2.1\n")) << reason;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code ignored;
    const auto written = std::filesystem::last_write_time(record, ignored);
    ASSERT_TRUE(eventually([&] {
      std::error_code error;
      return std::filesystem::last_write_time(record, error) != written && !error;
    })) << output();
  }
  EXPECT_EQ(test::read_text(record), reason);
  EXPECT_EQ(count("no deck: "), 1u) << output();
  EXPECT_EQ(count(fmt::format("no deck: {}\n", reason.substr(reason.find('\n') + 1))), 1u) << output();
  EXPECT_EQ(desktop.balloons_titled("Deck needs a firmware update"), 1u);
}

// Requests that come while a sync holds the loop wait for it and are served after it as one batch.
// The deck answers each frame a second late while the requests are sent, so the sync cannot have
// ended by then; the test checks that it has not, rather than trusting the delay.
struct BatchCase {
  std::string name;
  std::vector<std::vector<std::string>> requests;
  std::vector<std::string> logged;    // one line per request, as the loop takes the batch
  std::string outcome;                // what the batch ends with
  std::size_t more_syncs = 0;         // syncs after the one that held the loop
  std::vector<std::string> balloons;  // after the holding sync's own
};

TEST_F(DaemonTray, RequestsThatComeDuringASyncAreServedAfterItAsOneBatch) {
  const std::string asked = "sync requested by Studio or `korrimand sync`\n";
  const std::string asked_all = "full sync requested by Studio or `korrimand sync --all`\n";
  const std::string asked_flash = "firmware update requested by Studio or `korrimand flash`\n";
  const BatchCase cases[] = {
      {"three syncs", {{"sync"}, {"sync"}, {"sync"}}, {asked, asked, asked}, "synced 0 icon(s)\n", 1,
       {"Synced 0 icon(s)"}},
      {"a full sync, then a sync", {{"sync", "--all"}, {"sync"}}, {asked_all, asked}, "synced 54 icon(s)\n", 1,
       {"Synced 54 icon(s)"}},
      // The flash ends the pass: the sync of the same batch is dropped, not tried on the closed link.
      {"a flash and a sync", {{"flash"}, {"sync"}}, {asked_flash, asked}, "wrote firmware 0.2.1\n", 0,
       {"Writing firmware 0.2.1 to the deck...", "Deck updated - wrote firmware 0.2.1"}},
  };
  start_deck({"--firmware", "0.2.0"});  // older than the carried 0.2.1, so `flash` asks the daemon
  start_daemon_on_desktop();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)")) << output();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto holds_before = count(asked_all);
    const auto syncs_before = count("synced ");
    const auto asked_before = count(asked);
    const auto balloons_before = desktop.balloons().size();
    // What the loop logged after the sync that held it.
    const auto after_hold = [&] {
      const auto text = output();
      std::size_t at = 0;
      for (std::size_t i = 0; i <= holds_before && at != std::string::npos; ++i) {
        at = text.find(asked_all, at);
        if (at != std::string::npos) at += asked_all.size();
      }
      if (at != std::string::npos) at = text.find("synced ", at);
      if (at != std::string::npos) at = text.find('\n', at);
      return at == std::string::npos ? std::string() : test::without_stamps(text.substr(at + 1));
    };

    // The full sync that holds the loop, a second a frame.
    ASSERT_EQ(ctl({"fault", "slow", "1000"}).output, "ok\n");
    ASSERT_EQ(korrimand({"sync", "--all"}).exit_code, 0);
    ASSERT_TRUE(wait_for_line(asked_all, 10s, holds_before + 1)) << output();
    for (const auto& request : c.requests) {
      const auto sent = korrimand(request);
      ASSERT_EQ(sent.exit_code, 0) << sent.out;
      EXPECT_NE(sent.out.find("asked the running deck daemon"), std::string::npos) << sent.out;
    }
    ASSERT_EQ(count("synced "), syncs_before) << "the holding sync ended too early\n" << output();
    EXPECT_EQ(count(asked), asked_before);

    ASSERT_EQ(ctl({"fault", "slow", "0"}).output, "ok\n");
    ASSERT_TRUE(eventually([&] { return after_hold().find(c.outcome) != std::string::npos; }, sync_patience))
        << output();
    ASSERT_NO_FATAL_FAILURE(wait_for_the_loop());

    // The batch is taken right after the holding sync, its requests in the order they were sent.
    std::string batch;
    for (const auto& l : c.logged) batch += l;
    EXPECT_TRUE(after_hold().starts_with(batch)) << after_hold();
    EXPECT_EQ(count("synced "), syncs_before + 1 + c.more_syncs) << output();
    std::vector<std::string> shown;
    const auto seen = desktop.balloons();
    for (auto b = seen.begin() + static_cast<std::ptrdiff_t>(balloons_before); b != seen.end(); ++b) shown.push_back(b->body);
    auto expected = c.balloons;
    expected.insert(expected.begin(), "Synced 54 icon(s)");
    expected.insert(expected.end(), {"Already running", "Already running"});
    EXPECT_EQ(shown, expected);
  }
  EXPECT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1")) << output();
}

TEST_F(DaemonTray, ThePanelReadsTheMenuAndEachItemDoesItsWork) {
  start_deck();
  start_daemon_on_desktop();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)")) << output();
  ASSERT_TRUE(eventually([&] { return menu() == connected_menu; })) << fmt::format("{}", fmt::join(menu(), "\n"));

  // Sync now: a sync runs.
  click(line::sync_now);
  ASSERT_TRUE(wait_for_line("synced 54 icon(s)", sync_patience)) << output();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 10s, 2)) << output();

  // Reconnect: the link is dropped and found again.
  click(line::reconnect);
  ASSERT_TRUE(wait_for_line("reconnect requested")) << output();
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341", 10s, 2)) << output();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 10s, 3)) << output();

  // Pin auto-follow: the mark is set, and a deck that comes back is not told which profile to show.
  click(line::pin);
  ASSERT_TRUE(wait_for_line("auto-follow pinned")) << output();
  EXPECT_TRUE(menu_line_becomes(line::pin, checked(connected_menu[line::pin]))) << menu_line(line::pin);
  ASSERT_EQ(ctl({"unplug"}).output, "ok\n");
  ASSERT_TRUE(wait_for_line("link lost: ")) << output();
  ASSERT_EQ(ctl({"replug"}).output, "ok\n");
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341", 10s, 3)) << output();
  // The restarted deck has no strip until a tick sends one, and the tick chooses its profile first.
  ASSERT_TRUE(eventually([&] { return !deck_state()["strip"].is_null(); })) << output();
  EXPECT_EQ(deck_state()["strip"]["pinned"], true);
  EXPECT_EQ(menu_line(line::status), "1 enabled=false, label=\"Connected\"");
  EXPECT_EQ(count("profile -> "), 3u) << output();
  click(line::pin);
  ASSERT_TRUE(wait_for_line("auto-follow resumed")) << output();
  EXPECT_TRUE(wait_for_line("profile -> default (unidentified window)", 10s, 4)) << output();
  EXPECT_TRUE(menu_line_becomes(line::pin, connected_menu[line::pin])) << menu_line(line::pin);

  // Start at log-in: the autostart entry of the test's own home comes and goes.
  const auto entry = config_home() / "autostart" / "korrimand.desktop";
  click(line::autostart);
  ASSERT_TRUE(wait_for_line("start at log-in: on")) << output();
  EXPECT_EQ(test::read_text(entry), fmt::format("[Desktop Entry]\nType=Application\nName=Korrimand\nExec=\"{}\" run\n"
                                                "X-GNOME-Autostart-enabled=true\n",
                                                std::filesystem::canonical(test::built::program).string()));
  EXPECT_TRUE(menu_line_becomes(line::autostart, checked(connected_menu[line::autostart]))) << menu_line(line::autostart);
  click(line::autostart);
  ASSERT_TRUE(wait_for_line("start at log-in: off")) << output();
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(menu_line_becomes(line::autostart, connected_menu[line::autostart])) << menu_line(line::autostart);
  EXPECT_FALSE(std::filesystem::exists(home() / ".config"));

  // Quit: the daemon ends and leaves no record of a deck behind.
  EXPECT_TRUE(std::filesystem::exists(data() / "deck-device.txt"));
  click(line::quit);
  EXPECT_EQ(daemon->wait(10s), 0) << output();
  EXPECT_TRUE(wait_for_line("quit from the tray")) << output();
  EXPECT_FALSE(std::filesystem::exists(data() / "deck-device.txt"));
  daemon.reset();
}

// The deck runs older firmware than this build carries: the update is offered on every connection.
TEST_F(DaemonTray, AnUnpluggedDeckChangesTheIconAndTooltipUntilItComesBack) {
  start_deck({"--panel-id", "1A2B", "--firmware", "0.1.0"});
  start_daemon_on_desktop();
  ASSERT_TRUE(wait_for_line("connected: panel 0x1A2B")) << output();
  struct Look {
    std::string icon;
    std::string tooltip;
    std::string status;
  };
  const Look connected{"\"input-tablet\"", "icon \"input-tablet\" title \"Korrimand - panel 0x1A2B\" description \"\"",
                       "1 enabled=false, label=\"Connected - profile: default\""};
  const Look unplugged{"\"network-offline\"",
                       "icon \"network-offline\" title \"Korrimand - no deck connected\" description \"\"",
                       "1 enabled=false, label=\"No deck connected\""};
  const auto looks = [&](const Look& look) {
    return eventually([&] {
      return panel->property("IconName") == look.icon && panel->property("ToolTip") == look.tooltip &&
             menu_line(line::status) == look.status;
    });
  };
  ASSERT_TRUE(looks(connected)) << panel->property("ToolTip");
  const std::string update = "The deck runs 0.1.0, this build carries 0.2.1. Update it from the tray menu.";
  EXPECT_TRUE(wait_for_balloon_saying(update)) << output();

  const auto seen = panel->signals.size();
  ASSERT_EQ(ctl({"unplug"}).output, "ok\n");
  EXPECT_TRUE(looks(unplugged)) << panel->property("ToolTip") << output();
  EXPECT_TRUE(wait_for_line("link lost: ")) << output();
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(data() / "deck-device.txt"); }));
  const std::vector<std::string> changed(panel->signals.begin() + static_cast<std::ptrdiff_t>(seen), panel->signals.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(), "NewIcon"), changed.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(), "NewToolTip"), changed.end());

  ASSERT_EQ(ctl({"replug"}).output, "ok\n");
  EXPECT_TRUE(looks(connected)) << panel->property("ToolTip") << output();
  EXPECT_EQ(count("connected: panel 0x1A2B"), 2u) << output();
  EXPECT_EQ(test::read_text(data() / "deck-device.txt"), "0.1.0");
  EXPECT_TRUE(wait_for_balloon_saying(update, 2)) << output();
  EXPECT_EQ(desktop.balloons_titled("Deck firmware update available"), 2u);
}

}  // namespace
}  // namespace korrimand
