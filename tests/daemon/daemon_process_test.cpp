// `korrimand run` as a user runs it, against a virtual deck: it connects, shows the profile it
// follows, keeps the strip fresh, serves the command line's requests and records the deck for others.

#include "daemon/daemon_process.h"
#include "picture/image.h"
#include "platform/files.h"
#include "render/canvas.h"
#include "render/dial.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using test::DaemonProcess;

TEST_F(DaemonProcess, ConnectsFollowsServesAndCleansUp) {
  start_deck();
  start_daemon();
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1")) << output();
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
  EXPECT_TRUE(wait_for_line("synced 54 icon(s)", 120s)) << output();

  // The strip gets its status, and the deck shows the profile followed again after the sync.
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 10s, 2));
  std::this_thread::sleep_for(1500ms);
  const auto shown = deck_state();
  EXPECT_EQ(shown["profile"], 0) << shown.dump();
  EXPECT_FALSE(shown["strip"].is_null()) << shown.dump();
  // The machine's readings, measured: the default bar starts with the CPU load and the memory load.
  for (const int reading : {0, 1}) {
    const auto text = shown["strip"]["readings"][reading]["text"].get<std::string>();
    EXPECT_NE(text.find('%'), std::string::npos) << shown.dump();
  }

  const auto panel = [&] { return screenshot("shot.png"); };
  const auto pixel_on_panel = [&](int x, int y) {
    const auto shown_now = panel();
    return shown_now.width > x && shown_now.height > y ? pixel_at(shown_now, x, y) : Rgb{};
  };

  // A second after the sync's check mark, the clock dial holds its place: its brass rim goes round
  // the 44 x 44 place at the strip's right end.
  const auto shown_now = panel();
  int rim = 0;
  for (int y = 194; y < 238 && y < shown_now.height; ++y) {
    for (int x = 274; x < 318 && x < shown_now.width; ++x) {
      const Rgb c = pixel_at(shown_now, x, y);
      rim += std::abs(c.red - 0xC4) < 24 && std::abs(c.green - 0x9E) < 24 && std::abs(c.blue - 0x56) < 24;
    }
  }
  EXPECT_GT(rim, 40) << "no dial rim on the strip";
  // Its second hand goes round: a moment later the place holds another picture.
  const auto dial_shown = [&] { return cut(panel(), dial_x, dial_y, dial_size, dial_size); };
  const auto earlier = dial_shown();
  EXPECT_TRUE(eventually([&] { return dial_shown() != earlier; }, 5s)) << "the dial's hands stand still";

  // A notice puts its card over the strip for its seconds (two by default), then the strip is back.
  const auto card_square_shown = [&] {
    const Rgb seen = pixel_on_panel(40 + 6, 194 + 9);  // inside the initial's square
    return seen.green > 0xE0 && seen.red < 0x10;
  };
  EXPECT_FALSE(card_square_shown());
  EXPECT_EQ(korrimand({"notify", "ping", "--from", "Slack"}).exit_code, 0);
  ASSERT_TRUE(wait_for_line("notification: Slack - ping"));
  EXPECT_TRUE(card_square_shown());
  const auto taken_down = std::chrono::steady_clock::now() + 10s;
  while (card_square_shown() && std::chrono::steady_clock::now() < taken_down) std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(card_square_shown()) << "the card is still up";

  daemon->terminate();
  EXPECT_EQ(daemon->wait(5s), 0);
  EXPECT_TRUE(wait_for_line("asked to stop; quitting"));
  EXPECT_FALSE(std::filesystem::exists(data() / "deck-device.txt"));
}

// Presses on the deck's second page of the starter profile "default": CALC starts "calc.exe" (here a
// script of the test's on the daemon's PATH), NOTEPAD names a program that is nowhere (one log line,
// and the next press works), TIMER starts the unnamed timer (deck-timers.tsv), PIN pins auto-follow.
TEST_F(DaemonProcess, PressesOnTheDeckRunTheirActionsOnThePc) {
  start_deck();
  ASSERT_EQ(korrimand({"sync"}).exit_code, 0);
  const auto bin = scratch.path() / "bin";
  const auto started = scratch.path() / "calc-started";
  std::filesystem::create_directories(bin);
  ASSERT_TRUE(platform::replace_file(bin / "calc.exe", "#!/bin/sh\necho \"$@\" > '" + started.string() + "'\n"));
  std::filesystem::permissions(bin / "calc.exe", std::filesystem::perms::owner_all);
  extra_environment = {"PATH=" + bin.string() + ":/usr/bin:/bin"};
  start_daemon();
  ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)")) << output();

  const auto tap = [&](int slot) { ASSERT_EQ(ctl({"tap", std::to_string(slot)}).exit_code, 0); };
  tap(11);  // MORE >: the deck turns the page itself
  ASSERT_TRUE(eventually([&] { return deck_state()["page"] == 1; }));
  tap(7);
  EXPECT_TRUE(wait_for_line("action failed: ")) << output();
  tap(6);
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(started); })) << output();
  // The TIMER tile is live: once started, its face is painted anew as the seconds go by.
  const auto timer_tile = [&] {
    const auto shot = screenshot("timer.png");
    return shot.width > 0 ? cut(shot, 0, 64, 80, 64) : Canvas{};  // slot 4: row 1, column 0
  };
  const auto before = timer_tile();
  tap(4);
  EXPECT_TRUE(eventually([&] { return test::read_text(data() / "deck-timers.tsv").starts_with("\t0\t"); }))
      << test::read_text(data() / "deck-timers.tsv");
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));  // two ticks
  const auto running = timer_tile();
  EXPECT_NE(running, before) << "the timer's face did not change";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_NE(timer_tile(), running) << "the timer's face stands still";
  tap(11);
  EXPECT_TRUE(wait_for_line("auto-follow pinned")) << output();
  EXPECT_TRUE(eventually([&] { return deck_state()["strip"]["pinned"] == true; }));
}

}  // namespace
}  // namespace korrimand
