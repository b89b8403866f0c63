// The oracle on the deck, end to end: a profile of the test's own with an oracle tile, a usage log
// that holds a habit (STEP is followed by WRITE), and `korrimand run` learning from it. Before any
// pattern the oracle tile has nothing to run; after STEP it shows WRITE and a tap on it runs WRITE's
// shell command.

#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "daemon/daemon_process.h"
#include "home/one_value_settings.h"
#include "platform/files.h"
#include "profile/profile_json.h"
#include "render/live_face.h"
#include "render/raw.h"
#include "usage/usage_fixture.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

enum OracleSlot : int { oracle_write, oracle_step, oracle_tile, oracle_watch };

class DaemonOracle : public test::DaemonProcess {
 protected:
  std::filesystem::path written() const { return scratch.path() / "written.log"; }

  // Each shell tile appends its word to written().
  ordered_json shell_tile(std::string_view label, std::string_view word) const {
    return {{"label", label},
            {"tap", {{"type", "shell"}, {"command", fmt::format("echo {} >> '{}'", word, written().string())}}}};
  }

  Profile profile() const {
    const ordered_json page = {shell_tile("WRITE", "write"), shell_tile("STEP", "step"),
                               {{"label", "ORACLE"}, {"live", "oracle"}, {"tap", {{"type", "oracle"}}}},
                               {{"label", "WATCH"},
                                {"live", "timer"},
                                {"tap", {{"type", "timer"}, {"action", "start_stop"}, {"name", "watch"}}}}};
    return *profile_from_json(ordered_json{{"name", "default"}, {"pages", {page}}}.dump());
  }

  // Thirteen STEP -> WRITE pairs within the last three hours: enough to commit after STEP.
  static std::string habit() {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    std::string log;
    for (int k = 12; k >= 0; --k) {
      log += test::press_line(now - 3600 - 600 * k, "default", 0, oracle_step);
      log += test::press_line(now - 3570 - 600 * k, "default", 0, oracle_write);
    }
    return log;
  }

  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    use_only_profile(profile_json(profile()).dump(2) + "\n");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(platform::replace_file(data() / "deck-usage.txt", "1"));
    ASSERT_TRUE(platform::replace_file(data() / "deck-usage.tsv", habit()));
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
    start_daemon();
    ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 20s)) << output();
    // The tick that first paints the live tiles has made the profile change known and asked the
    // oracle; the stopwatch's "00:00" (the card shows "--" in its place) tells that it ran.
    ASSERT_TRUE(shows(oracle_watch, [](const LiveTile& base) { return draw_timer_face(base, TimerView{}); }, "watch"))
        << output();
  }

  // True once the slot shows the live face that `draw` paints on its base, as the panel shows it
  // inside the 2-pixel gutter where the deck draws its marks and the tile's light.
  bool shows(OracleSlot slot, const std::function<LiveFacePicture(const LiveTile&)>& draw, const std::string& shot) const {
    const auto rect = slot_rect(slot);
    const auto base = live_tile(profile().pages[0][static_cast<std::size_t>(slot)], std::nullopt, rect.width,
                                rect.height, read_hold_mark(std::nullopt));
    const auto raw = to_raw(draw(base).canvas, read_brightness(std::nullopt));
    const auto inside = [&](const Canvas& face) { return cut(face, 2, 2, rect.width - 4, rect.height - 4); };
    const auto wanted = inside(raw_to_canvas(raw, rect.width, rect.height).value_or(Canvas{}));
    return eventually([&] { return inside(cut(screenshot(shot), rect.x, rect.y, rect.width, rect.height)) == wanted; },
                      20s);
  }

  bool oracle_shows(const std::optional<std::string>& suggestion, const std::string& shot) const {
    return shows(oracle_tile, [&](const LiveTile& base) { return draw_oracle_face(base, suggestion); }, shot);
  }

  // The oracle tile's light along its bottom edge: green while it has a suggestion.
  bool oracle_lit(const std::string& shot) const {
    const auto rect = slot_rect(oracle_tile);
    return near(pixel_at(screenshot(shot), rect.x + rect.width / 2, rect.y + rect.height - 1), Rgb{0x00, 0xF4, 0xB0});
  }

  void tap(OracleSlot slot) const { ASSERT_EQ(ctl({"tap", std::to_string(slot)}).exit_code, 0); }

  bool written_becomes(const std::string& text) const {
    return eventually([&] { return test::read_text(written()) == text; }, 20s);
  }

  // The usage log's last `n` records without their times.
  std::vector<std::string> last_records(std::size_t n) const {
    std::vector<std::string> records;
    const auto log = test::read_text(data() / "deck-usage.tsv");
    for (std::size_t at = 0; at < log.size();) {
      const auto end = log.find('\n', at);
      const auto line = log.substr(at, end - at);
      records.push_back(line.substr(line.find('\t') + 1));
      at = end + 1;
    }
    return {records.end() - static_cast<std::ptrdiff_t>(std::min(n, records.size())), records.end()};
  }
};

TEST_F(DaemonOracle, TheOracleTileShowsTheLikelyNextTileAndRunsIt) {
  // Just shown, the profile has no press to follow: the oracle shows "--" and has nothing to run.
  ASSERT_TRUE(oracle_shows(std::nullopt, "idle")) << output();
  tap(oracle_tile);
  ASSERT_TRUE(wait_for_line("oracle has nothing to run yet")) << output();

  tap(oracle_step);
  ASSERT_TRUE(written_becomes("step\n")) << output();
  ASSERT_TRUE(oracle_shows("WRITE", "oracle")) << output();
  EXPECT_TRUE(eventually([&] { return oracle_lit("oracle-lit"); })) << output();

  tap(oracle_tile);
  EXPECT_TRUE(written_becomes("step\nwrite\n")) << output();
  // The oracle's tap counts as a press of WRITE: nothing follows WRITE, so the face goes idle again.
  EXPECT_EQ(last_records(3), (std::vector<std::string>{"press\tdefault\t0\t2\ttap", "press\tdefault\t0\t1\ttap",
                                                       "press\tdefault\t0\t0\ttap"}));
  EXPECT_TRUE(oracle_shows(std::nullopt, "idle-again")) << output();
  EXPECT_TRUE(eventually([&] { return !oracle_lit("oracle-dark"); })) << output();
  EXPECT_EQ(count("oracle has nothing to run yet"), 1u) << output();
  EXPECT_EQ(count("oracle press failed"), 0u) << output();
}

}  // namespace
}  // namespace korrimand
