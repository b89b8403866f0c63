// Alternates on the deck, end to end: a profile of the test's own with tiles whose face and tap change
// with the window in front, a toggle's state and the time of day, the daemon resolving them at its
// tick on an X display where the test plays the window manager.

#include <chrono>
#include <ctime>
#include <filesystem>

#include <fmt/format.h>

#include "conditions/alternates.h"
#include "daemon/daemon_process.h"
#include "home/one_value_settings.h"
#include "platform/files.h"
#include "profile/profile_json.h"
#include "render/face.h"
#include "render/raw.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;

constexpr Rgb own_bg{0x1D, 0x35, 0x57};
constexpr Rgb alternate_bg{0xE6, 0x39, 0x46};

// "HH:MM" of the local minute of day `minute`, wrapped into the day.
std::string clock_text(int minute) {
  minute = ((minute % 1440) + 1440) % 1440;
  return fmt::format("{:02}:{:02}", minute / 60, minute % 60);
}

int local_minute_of_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 60 + local.tm_min;
}

// Each tile's own face is dark blue and every alternate's red. A window of ten minutes around now
// holds however long the test takes; the second window is hours away.
std::string profile_text(const std::filesystem::path& out, int minute) {
  const auto shell = [&](const std::string& word, const std::string& file) {
    return fmt::format(R"({{"type": "shell", "command": "echo {} > '{}'"}})", word, (out / file).string());
  };
  const auto red = [](const std::string& cond, const std::string& label) {
    return fmt::format(R"([{{"cond": {}, "label": "{}", "bg": "#E63946"}}])", cond, label);
  };
  const auto tile = [](const std::string& label, const std::string& tap, const std::string& when) {
    return fmt::format(R"({{"label": "{}", "bg": "#1D3557", "tap": {}, "when": {}}})", label, tap, when);
  };
  const std::string front_alternate =
      fmt::format(R"([{{"cond": {{"type": "app_is", "app": "KORRIMAND_TESTS"}}, "label": "FRONT",
                       "bg": "#E63946", "tap": {}}}])",
                  shell("front", "tapped"));
  const std::string app_tile =
      fmt::format(R"({{"label": "MAIN", "bg": "#1D3557", "tap": {}, "hold": {}, "when": {}}})", shell("main", "tapped"),
                  shell("held", "held"), front_alternate);
  const std::string toggle_tile =
      tile("LAMP", R"({"type": "toggle", "state": "toggle.lamp"})", "[]");
  const std::string lamp_tile = tile("DARK", shell("lamp", "lamp"), red(R"({"type": "state", "key": "toggle.lamp"})", "LIT"));
  const std::string now_tile =
      tile("DAY", shell("day", "day"),
           red(fmt::format(R"({{"type": "time_between", "from": "{}", "to": "{}"}})", clock_text(minute - 5),
                           clock_text(minute + 5)),
               "NOW"));
  const std::string later_tile =
      tile("LATER", shell("later", "later"),
           red(fmt::format(R"({{"type": "time_between", "from": "{}", "to": "{}"}})", clock_text(minute + 300),
                           clock_text(minute + 310)),
               "SOON"));
  return fmt::format(R"({{"name": "default", "pages": [[{}, {}, {}, {}, {}]]}})", app_tile, toggle_tile, lamp_tile,
                     now_tile, later_tile);
}

class DaemonAlternates : public test::DaemonProcess {
 protected:
  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    ASSERT_EQ(desk.start(), "");
    display = desk.name();
    std::filesystem::create_directories(out());
    profile = profile_text(out(), local_minute_of_day());
    ASSERT_TRUE(platform::replace_file(data() / "profiles" / "default.json", profile));
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
    start_daemon();
    ASSERT_TRUE(wait_for_line("connected: panel 0x9341 free_ram 1100 firmware 0.2.1", 20s)) << output();
  }

  std::filesystem::path out() const { return scratch.path() / "out"; }

  // What the face renderer draws for the first tile with its alternate `alternate` applied, as the
  // panel shows it (RGB565 at the default brightness).
  Canvas drawn_face(std::optional<std::size_t> alternate) const {
    const auto tile = resolved_tile(profile_from_json(profile)->pages[0][0], alternate);
    const auto rect = slot_rect(0);
    const auto face = render_face(tile, data() / "profiles", std::nullopt, rect.width, rect.height,
                                  RenderOptions{read_brightness(std::nullopt), read_hold_mark(std::nullopt)});
    if (!face) return {};
    auto canvas = raw_to_canvas(*face, rect.width, rect.height);
    return canvas ? *canvas : Canvas{};
  }

  static Canvas tile_of(const Canvas& shot, const TileRect& rect) {
    return shot.width > 0 ? cut(shot, rect.x, rect.y, rect.width, rect.height) : Canvas{};
  }

  bool shows(int slot, Rgb colour, std::chrono::milliseconds limit = 20s) const {
    const auto rect = slot_rect(slot);
    return eventually([&] { return share_near(screenshot("shown.png"), rect, colour) > 0.5; }, limit);
  }

  // What the shell action wrote into `name`, once it has.
  std::string written(const std::string& name) const {
    const auto file = out() / name;
    if (!eventually([&] { return std::filesystem::exists(file) && !test::read_text(file).empty(); }, 20s)) return {};
    return test::read_text(file);
  }

  std::string profile;
  test::ManagedDisplay desk;
};

TEST_F(DaemonAlternates, TheWindowInFrontSwapsATilesFaceAndTapAndLeavesItsHold) {
  // The time alternate shows once the daemon has resolved the page and sent what it drew.
  ASSERT_TRUE(shows(3, alternate_bg)) << output();
  const auto rect = slot_rect(0);
  const auto before = tile_of(screenshot("before.png"), rect);
  EXPECT_EQ(before, drawn_face(std::nullopt));
  ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
  EXPECT_EQ(written("tapped"), "main\n") << output();
  std::filesystem::remove(out() / "tapped");

  // The test's own process is "korrimand_tests"; the condition names it in capitals.
  desk.wm.activate(desk.own_window("Alternates"));
  const auto swapped = drawn_face(0);
  ASSERT_TRUE(eventually([&] { return tile_of(screenshot("after.png"), rect) == swapped; }, 20s)) << output();
  EXPECT_NE(before, swapped);
  EXPECT_GT(share_near(swapped, {0, 0, rect.width, rect.height}, alternate_bg), 0.5);

  ASSERT_EQ(ctl({"tap", "0"}).exit_code, 0);
  EXPECT_EQ(written("tapped"), "front\n") << output();
  ASSERT_EQ(ctl({"hold", "0"}).exit_code, 0);
  EXPECT_EQ(written("held"), "held\n") << output();
  EXPECT_EQ(count("action failed"), 0u) << output();
}

TEST_F(DaemonAlternates, AStateAlternateFollowsItsToggleAndATimeAlternateTheClock) {
  EXPECT_TRUE(shows(2, own_bg)) << output();
  EXPECT_TRUE(shows(3, alternate_bg)) << output();
  EXPECT_TRUE(shows(4, own_bg)) << output();

  ASSERT_EQ(ctl({"tap", "1"}).exit_code, 0);
  EXPECT_TRUE(shows(2, alternate_bg)) << output();
  ASSERT_EQ(ctl({"tap", "1"}).exit_code, 0);
  EXPECT_TRUE(shows(2, own_bg)) << output();
  EXPECT_EQ(count("toggle failed"), 0u) << output();
}

}  // namespace
}  // namespace korrimand
