// The daemon's hold on the deck, end to end: a deck that stops taking bytes, one pulled out and
// plugged in again, one that speaks an older protocol, and auto-follow on an X display of the test's
// own, where the test plays the window manager and runs programs with the names the profiles follow.

#include "daemon/daemon_process.h"

#include <sys/stat.h>

#include <functional>
#include <optional>

#include <fmt/format.h>

#include "picture/image.h"
#include "platform/files.h"
#include "render/app_icon.h"
#include "render/canvas.h"
#include "render/live_colours.h"
#include "render/raw.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

class DaemonLink : public test::DaemonProcess {
 protected:
  bool has_record() const { return std::filesystem::exists(data() / "deck-device.txt"); }

  void set_fault(const std::string& which, const std::string& value) {
    const auto answer = ctl({"fault", which, value});
    ASSERT_EQ(answer.output, "ok\n") << which << " " << value;
  }

  // The name of the profile the deck shows; nothing before it has a configuration.
  std::optional<std::string> shown_profile() const {
    const auto state = deck_state();
    if (!state.is_object() || !state["profile"].is_number()) return std::nullopt;
    const auto index = state["profile"].get<std::size_t>();
    const auto& profiles = state["config"]["profiles"];
    if (index >= profiles.size()) return std::nullopt;
    return profiles[index]["name"].get<std::string>();
  }

  std::string strip_title() const {
    const auto state = deck_state();
    if (!state.is_object() || !state["strip"].is_object()) return {};
    return state["strip"]["title"].get<std::string>();
  }

  // The starter profiles on the deck's card, synced directly before the daemon holds the port.
  void sync_starters() {
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
  }

  void start_connected_daemon() {
    start_daemon();
    ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1")) << output();
  }
};

// The daemon on an X display where the test is the window manager.
class DaemonLinkOnDisplay : public DaemonLink {
 protected:
  void SetUp() override {
    DaemonLink::SetUp();
    if (HasFatalFailure()) return;
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    ASSERT_EQ(desk.start(), "");
    display = desk.name();
  }

  xcb_window_t own_window(const std::string& title) const { return desk.own_window(title); }

  test::ManagedDisplay desk;
  test::FakeWindowManager& wm = desk.wm;
};

std::string missed_line(int count) { return fmt::format("device is behind; skipping a tick ({}/10)", count); }

TEST_F(DaemonLink, TenStatusFramesInARowThatTimeOutDropTheLinkUntilTheDeckTakesAgain) {
  start_deck();
  start_connected_daemon();
  ASSERT_TRUE(eventually([&] { return has_record(); }));

  const std::string port = deck_state()["port"];
  set_fault("stall", "on");
  ASSERT_TRUE(wait_for_line("device has not kept up for 10s; reconnecting", 30s)) << output();
  const auto text = output();
  std::size_t from = 0;
  for (int missed = 1; missed <= 10; ++missed) {
    const auto at = text.find(missed_line(missed), from);
    ASSERT_NE(at, std::string::npos) << missed << "\n" << text;
    EXPECT_EQ(count(missed_line(missed)), 1u) << missed;
    from = at;
  }
  EXPECT_EQ(count("link lost"), 0u) << text;
  EXPECT_TRUE(eventually([&] { return !has_record(); }));

  // While the deck takes nothing it cannot be greeted; once it takes again the daemon is back.
  EXPECT_TRUE(wait_for_line(fmt::format("no deck: writing {}: timed out after 0 of 7 bytes", port))) << output();
  set_fault("stall", "off");
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1", 10s, 2)) << output();
  EXPECT_TRUE(eventually([&] { return test::read_text(data() / "deck-device.txt") == "0.2.1"; }));

  // The new link is given its own ten ticks.
  set_fault("stall", "on");
  EXPECT_TRUE(wait_for_line(missed_line(1), 10s, 2)) << output();
  EXPECT_EQ(count("skipping a tick (11/10)"), 0u) << output();
}

// A busy deck is given its ten ticks: nine time-outs and a good frame keep the link, and the next
// stall counts from one again. The window's title tells when a status frame got through.
TEST_F(DaemonLinkOnDisplay, NineTimeOutsAndThenAGoodFrameKeepTheLink) {
  const xcb_window_t window = own_window("Before the stall");
  wm.activate(window);
  start_deck();
  start_connected_daemon();
  ASSERT_TRUE(eventually([&] { return strip_title() == "Before the stall"; })) << output();

  for (const std::string title : {"After one stall", "After two stalls"}) {
    set_fault("stall", "on");
    ASSERT_TRUE(wait_for_line(missed_line(9), 20s, title == "After one stall" ? 1 : 2)) << output();
    wm.set_text(window, "_NET_WM_NAME", wm.atom("UTF8_STRING"), title);
    wm.settle();
    set_fault("stall", "off");
    ASSERT_TRUE(eventually([&] { return strip_title() == title; })) << output();
  }
  EXPECT_EQ(count(missed_line(1)), 2u);
  EXPECT_EQ(count(missed_line(10)), 0u);
  EXPECT_EQ(count("reconnecting"), 0u);
  EXPECT_EQ(count("connected: panel"), 1u);
  EXPECT_EQ(test::read_text(data() / "deck-device.txt"), "0.2.1");
}

TEST_F(DaemonLinkOnDisplay, AnUnpluggedDeckIsDroppedAndTakenBackWithItsProfile) {
  const auto code = test::run_program_named(scratch.path(), "code");
  ASSERT_GT(code->pid(), 0);
  wm.activate(wm.open_window("main.cpp - Code", static_cast<std::uint32_t>(code->pid())));
  start_deck();
  sync_starters();
  start_connected_daemon();
  ASSERT_TRUE(wait_for_line("profile -> code (code)")) << output();
  ASSERT_TRUE(eventually([&] { return shown_profile() == "code"; }));
  const std::string port = deck_state()["port"];

  ASSERT_EQ(ctl({"unplug"}).output, "ok\n");
  ASSERT_TRUE(wait_for_line("link lost: reading " + port + ": the device went away")) << output();
  EXPECT_TRUE(eventually([&] { return !has_record(); }));

  // The deck boots on its first profile; the daemon tells it again which one to show.
  ASSERT_EQ(ctl({"replug"}).output, "ok\n");
  ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1", 4s, 2)) << output();
  EXPECT_TRUE(eventually([&] { return test::read_text(data() / "deck-device.txt") == "0.2.1"; }));
  EXPECT_TRUE(wait_for_line("profile -> code (code)", 10s, 2)) << output();
  EXPECT_TRUE(eventually([&] { return shown_profile() == "code"; }));
}

TEST_F(DaemonLink, ADeckOfAnOlderProtocolIsRefusedOnceAndRecordedUntilTheDaemonQuits) {
  start_deck({"--protocol", "2"});
  start_daemon();
  ASSERT_TRUE(wait_for_line("no deck: ")) << output();
  ASSERT_TRUE(eventually([&] { return has_record(); }));
  const auto refusal =
      "device speaks protocol v2, this build speaks v3. The deck is behind: flash it with `korrimand flash "
      "--force`, or in Studio use device \xE2\x96\xB8 Update firmware, then sync again.";
  EXPECT_EQ(test::read_text(data() / "deck-device.txt"), fmt::format("0.2.1\n{}", refusal));

  // Each attempt writes the record afresh (a new file renamed over the old): after the next one the
  // log still holds the refusal once.
  struct stat first {};
  ASSERT_EQ(::stat((data() / "deck-device.txt").c_str(), &first), 0);
  ASSERT_TRUE(eventually([&] {
    struct stat now {};
    return ::stat((data() / "deck-device.txt").c_str(), &now) == 0 && now.st_ino != first.st_ino;
  })) << output();
  EXPECT_EQ(count("no deck: "), 1u) << output();
  EXPECT_EQ(count(fmt::format("no deck: {}", refusal)), 1u) << output();
  EXPECT_EQ(count("connected: "), 0u);

  daemon->terminate();
  EXPECT_EQ(daemon->wait(5s), 0);
  EXPECT_TRUE(wait_for_line("asked to stop; quitting"));
  EXPECT_FALSE(has_record());
}

TEST_F(DaemonLinkOnDisplay, TheDeckFollowsTheWindowInFront) {
  const auto code = test::run_program_named(scratch.path(), "code");
  ASSERT_GT(code->pid(), 0);
  const xcb_window_t editor = wm.open_window("main.cpp - Code", static_cast<std::uint32_t>(code->pid()));
  const xcb_window_t notes = own_window("Notes");
  wm.activate(editor);
  start_deck();
  sync_starters();
  start_connected_daemon();

  // "code.exe" in the profile's match list follows the program called code.
  ASSERT_TRUE(wait_for_line("profile -> code (code)")) << output();
  EXPECT_TRUE(eventually([&] { return shown_profile() == "code"; }));
  EXPECT_TRUE(eventually([&] { return strip_title() == "main.cpp - Code"; }));

  wm.activate(notes);
  ASSERT_TRUE(wait_for_line("profile -> default (korrimand_tests)")) << output();
  EXPECT_TRUE(eventually([&] { return shown_profile() == "default"; }));

  wm.activate(editor);
  ASSERT_TRUE(wait_for_line("profile -> code (code)", 10s, 2)) << output();
  EXPECT_TRUE(eventually([&] { return shown_profile() == "code"; }));
}

// A square icon of one colour inside a transparent margin, as _NET_WM_ICON gives it (ARGB).
std::vector<std::uint32_t> framed_icon(std::uint32_t side, std::uint32_t margin, std::uint32_t argb) {
  std::vector<std::uint32_t> words{side, side};
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const bool inside = x >= margin && y >= margin && x < side - margin && y < side - margin;
      words.push_back(inside ? argb : 0U);
    }
  }
  return words;
}

TEST_F(DaemonLinkOnDisplay, TheProgramInFrontShowsItsIconAndLendsItsHue) {
  extra_environment = {"XDG_DATA_DIRS=" + (scratch.path() / "share").string()};  // no desktop entries
  ASSERT_TRUE(platform::replace_file(data() / "deck-brightness.txt", "0"));  // pixels and palette as drawn, unlifted
  const auto painter = test::run_program_named(scratch.path(), "painter");
  ASSERT_GT(painter->pid(), 0);
  const xcb_window_t canvas_window = wm.open_window("Untitled - Painter", static_cast<std::uint32_t>(painter->pid()));
  // 48 x 48 with an 8-pixel margin: the 32 x 32 inside fills the place; (250, 40, 20) posterises to
  // (255, 63, 0).
  wm.set_numbers(canvas_window, "_NET_WM_ICON", XCB_ATOM_CARDINAL, framed_icon(48, 8, 0xFFFA2814));
  const xcb_window_t bare = own_window("No icon at all");
  wm.activate(canvas_window);
  start_deck();
  sync_starters();
  start_connected_daemon();
  ASSERT_TRUE(wait_for_line("profile -> default (painter)")) << output();

  const auto shot_path = scratch.path() / "icon.png";
  const auto icon_place = [&] {
    if (ctl({"screenshot", shot_path.string()}).exit_code != 0) return Canvas{};
    const auto picture = decode_image(test::read_text(shot_path));
    return picture ? cut(image_to_canvas(*picture), app_icon_x, app_icon_y, app_icon_size, app_icon_size) : Canvas{};
  };
  const auto shows = [](const Canvas& place, int x, int y, Rgb colour) {
    return place.width == app_icon_size && pack_rgb565(pixel_at(place, x, y)) == pack_rgb565(colour);
  };
  const auto palette_accent = [&] {
    const auto state = deck_state();
    return state.is_object() && state["palette"].is_array() ? state["palette"][0].get<std::string>() : std::string();
  };
  const auto hex = [](Rgb colour) { return fmt::format("0x{:04X}", pack_rgb565(colour)); };

  // The posterised icon at the strip's left end, and 35 % of its red in the slate of the accent,
  // as the default profile gives no screen colour.
  EXPECT_TRUE(eventually([&] {
    const auto place = icon_place();
    return shows(place, 0, 0, {255, 63, 0}) && shows(place, 31, 31, {255, 63, 0});
  })) << "no icon at the strip's left end";
  EXPECT_TRUE(eventually([&] { return palette_accent() == hex({115, 50, 36}); })) << palette_accent();

  // A program without any icon: the square with its initial, and the accent back to slate.
  wm.activate(bare);
  EXPECT_TRUE(eventually([&] { return shows(icon_place(), 0, 0, letter_square_fill); })) << "no letter square";
  EXPECT_EQ(to_raw(icon_place(), 0), to_raw(draw_letter_square("korrimand_tests"), 0));
  EXPECT_TRUE(eventually([&] { return palette_accent() == hex(live_colour::slate); })) << palette_accent();

  // Back to the painter: its entry comes from the cache, drawn over the same strip.
  wm.activate(canvas_window);
  EXPECT_TRUE(eventually([&] { return shows(icon_place(), 16, 16, {255, 63, 0}); }));
  EXPECT_TRUE(eventually([&] { return palette_accent() == hex({115, 50, 36}); })) << palette_accent();
}

}  // namespace
}  // namespace korrimand
