// Tiles of a profile of the test's own, pressed on the virtual deck while `korrimand run` does their
// work on the PC: a shell command, a web request to a listener of the test's, text and a media key
// typed into a window of the test's on its own X display, a toggle and timers whose state survives a
// restart of the daemon, a finished countdown's card on the strip, and failures (reports the deck
// sends raw among them) that cost one log line each while the next press still works.

#include <fmt/format.h>

#include "actions/tsv.h"
#include "daemon/daemon_process.h"
#include "platform/files.h"
#include "support/http_listener_posix.h"
#include "support/key_recorder_posix.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// The tiles of the profile's one page (the 4 x 3 grid), in slot order.
enum Slot : int { shell_slot, http_slot, text_slot, media_slot, toggle_slot, watch_slot, tea_slot, missing_program_slot,
                  link_slot, failing_shell_slot };

const std::string shell_line = "it's \"here\" caf\xC3\xA9";
const std::string http_body = "{\"tile\": \"HOOK\", \"note\": \"caf\xC3\xA9 \\\"q\\\"\"}";
const std::string typed_text = "Gr\xC3\xBC\xC3\x9F" "e \xC3\xA9\xE2\x82\xAC\xC3\x9F\nok";

ordered_json tile(std::string_view label, ordered_json tap) {
  return {{"label", label}, {"bg", "#37477a"}, {"tap", std::move(tap)}};
}

// A tile that drives a timer shows it.
ordered_json timer_tile(std::string_view label, ordered_json tap, ordered_json hold) {
  auto shown = tile(label, std::move(tap));
  shown["live"] = "timer";
  shown["hold"] = std::move(hold);
  return shown;
}

// `text` in single quotes for the shell, each quote of its own written '\''.
std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Appends `line` to `file` with the shell's own printf: the daemon's PATH holds no other program.
ordered_json append_line(const std::filesystem::path& file, std::string_view line) {
  return {{"type", "shell"},
          {"command", fmt::format("printf '%s\\n' {} >> {}", shell_quoted(line), shell_quoted(file.string()))}};
}

class DaemonPresses : public test::DaemonProcess {
 protected:
  test::HttpListener listener;
  std::unique_ptr<test::VirtualDisplay> x_display;
  std::unique_ptr<test::KeyRecorder> recorder;

  std::filesystem::path bin() const { return scratch.path() / "bin"; }
  std::filesystem::path written(std::string_view name) const { return scratch.path() / "out" / name; }

  // The profile "default" (followed for a window nobody matches) alone in the profiles folder and
  // synced to the deck. The daemon finds programs in bin() only, where curl is a link to the real one.
  void SetUp() override {
    DaemonProcess::SetUp();
    if (HasFatalFailure()) return;
    use_only_profile(profile().dump(2) + "\n");
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(scratch.path() / "out");
    std::filesystem::create_directories(bin());
    std::filesystem::create_symlink("/usr/bin/curl", bin() / "curl");
    extra_environment = {"PATH=" + bin().string()};
    start_deck();
    const auto synced = korrimand({"sync"});
    ASSERT_EQ(synced.exit_code, 0) << synced.out << synced.err;
  }

  ordered_json profile() const {
    const auto shell = append_line(written("shell.log"), shell_line);
    const ordered_json http = {{"type", "http"}, {"url", listener.url("/hook?deck=1")}, {"method", "POST"},
                               {"body", http_body}};
    const ordered_json toggle = {{"type", "toggle"},
                                 {"state", "toggle.mic"},
                                 {"on", append_line(written("mic.log"), "on")},
                                 {"off", append_line(written("mic.log"), "off")}};
    const auto timer = [](std::string_view action, std::string_view name, int secs) {
      return ordered_json{{"type", "timer"}, {"action", action}, {"name", name}, {"secs", secs}};
    };
    const ordered_json page = {
        tile("SHELL", shell),
        tile("HOOK", http),
        tile("TYPE", {{"type", "text"}, {"text", typed_text}}),
        tile("PLAY", {{"type", "media"}, {"name", "play"}}),
        tile("MIC", toggle),
        timer_tile("WATCH", timer("start_stop", "watch", 0), timer("reset", "watch", 0)),
        timer_tile("TEA", timer("start_stop", "tea", 1), timer("reset", "tea", 0)),
        tile("GONE", {{"type", "launch"}, {"path", "korrimand-no-such-program"}, {"args", "a b"}}),
        tile("LINK", {{"type", "url"}, {"url", "https://example.org/deck"}}),
        tile("EXIT 3", {{"type", "shell"}, {"command", "exit 3"}}),
    };
    return {{"name", "default"}, {"pages", ordered_json::array({page})}};
  }

  // An X display of the test's own with a focused window recording the keys it gets; the daemon
  // started after this types there.
  void open_display() {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    x_display = std::make_unique<test::VirtualDisplay>();
    ASSERT_FALSE(x_display->name().empty()) << "Xvfb did not start";
    recorder = std::make_unique<test::KeyRecorder>(x_display->name());
    ASSERT_TRUE(recorder->connected());
    display = x_display->name();
  }

  void start_following(std::size_t times = 1) {
    start_daemon();
    ASSERT_TRUE(wait_for_line("profile -> default (unidentified window)", 20s, times)) << output();
  }

  void restart_daemon() {
    daemon->terminate();
    ASSERT_EQ(daemon->wait(10s), 0) << output();
    start_following(2);
  }

  void tap(Slot slot) const { ASSERT_EQ(ctl({"tap", std::to_string(slot)}).exit_code, 0); }
  void hold(Slot slot) const { ASSERT_EQ(ctl({"hold", std::to_string(slot)}).exit_code, 0); }

  std::string file(std::string_view name) const { return test::read_text(data() / name); }
  bool file_becomes(const std::filesystem::path& path, const std::string& expected) const {
    return eventually([&] { return test::read_text(path) == expected; }, 20s);
  }
};

TEST_F(DaemonPresses, TilesDoTheirWorkOnThePc) {
  open_display();
  if (IsSkipped() || HasFatalFailure()) return;
  start_following();

  tap(shell_slot);
  EXPECT_TRUE(file_becomes(written("shell.log"), shell_line + "\n")) << output();

  tap(http_slot);
  const auto request = listener.next();
  ASSERT_TRUE(request) << output();
  EXPECT_TRUE(request->head.starts_with("POST /hook?deck=1 HTTP/1.1\r\n")) << request->head;
  EXPECT_NE(request->head.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << request->head;
  EXPECT_EQ(request->body, http_body);

  // The text holds characters the US keymap lacks and a line feed, which types Return.
  tap(text_slot);
  EXPECT_TRUE(eventually([&] { return recorder->text_so_far() == typed_text; }, 20s)) << recorder->text_so_far();
  tap(media_slot);
  EXPECT_TRUE(eventually([&] { return recorder->keys_so_far().ends_with(" +XF86AudioPlay -XF86AudioPlay"); }, 20s))
      << recorder->keys_so_far();
  EXPECT_EQ(recorder->text(), typed_text) << "a key the window did not expect";
  EXPECT_TRUE(recorder->keymap_restored());
  EXPECT_EQ(count("action failed"), 0u) << output();
}

// The one line of deck-timers.tsv, as fields: name, accumulated seconds, start time, finished flag.
std::vector<std::string> timer_fields(const std::string& text) {
  const auto lines = actions::tsv_lines(text);
  return lines.size() == 1 ? std::vector<std::string>(lines[0].begin(), lines[0].end()) : std::vector<std::string>{};
}

TEST_F(DaemonPresses, TogglesAndTimersKeepTheirStateAcrossARestart) {
  start_following();
  tap(toggle_slot);
  EXPECT_TRUE(file_becomes(written("mic.log"), "on\n")) << output();
  EXPECT_EQ(file("deck-toggles.tsv"), "toggle.mic\t1\n");

  tap(watch_slot);
  const auto watch_started = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return file("deck-timers.tsv").starts_with("watch\t0\t"); })) << output();
  const auto running = timer_fields(file("deck-timers.tsv"));
  ASSERT_EQ(running.size(), 4u) << file("deck-timers.tsv");
  EXPECT_NE(running[2], "0") << "a running stopwatch has its start time";

  restart_daemon();
  if (HasFatalFailure()) return;
  EXPECT_EQ(file("deck-toggles.tsv"), "toggle.mic\t1\n");
  EXPECT_EQ(timer_fields(file("deck-timers.tsv")), running);

  // The daemon took the toggle up where it was: this press turns it off and runs the other branch.
  tap(toggle_slot);
  EXPECT_TRUE(file_becomes(written("mic.log"), "on\noff\n")) << output();
  EXPECT_EQ(file("deck-toggles.tsv"), "toggle.mic\t0\n");

  // And the stopwatch went on running through the restart: this press pauses it with what it counted.
  std::this_thread::sleep_until(watch_started + 1100ms);
  tap(watch_slot);
  ASSERT_TRUE(eventually([&] { return file("deck-timers.tsv").ends_with("\t0\t0\n"); })) << file("deck-timers.tsv");
  const auto paused = timer_fields(file("deck-timers.tsv"));
  ASSERT_EQ(paused.size(), 4u);
  EXPECT_EQ(paused[0], "watch");
  EXPECT_GE(std::stoi(paused[1]), 1) << "the second it ran is counted";

  hold(watch_slot);
  EXPECT_TRUE(file_becomes(data() / "deck-timers.tsv", "watch\t0\t0\t0\n")) << output();
}

TEST_F(DaemonPresses, AFinishedCountdownPutsItsCardOnTheStrip) {
  start_following();
  ASSERT_TRUE(eventually([&] { return !deck_state()["strip"].is_null(); })) << output();
  const auto card_place = [](const Canvas& panel) { return cut(panel, 40, 194, 234, 44); };
  const auto before = card_place(screenshot("before"));

  tap(tea_slot);
  ASSERT_TRUE(wait_for_line("notification: Timer - tea finished")) << output();
  const auto with_card = screenshot("countdown");
  EXPECT_NE(card_place(with_card), before);
  const auto square_shown = [](const Canvas& panel) {
    const Rgb inside = pixel_at(panel, 40 + 6, 194 + 9);  // inside the initial's square
    return inside.green > 0xE0 && inside.red < 0x10;
  };
  EXPECT_TRUE(square_shown(with_card));
  const auto finished = timer_fields(file("deck-timers.tsv"));
  ASSERT_EQ(finished.size(), 4u) << file("deck-timers.tsv");
  EXPECT_EQ(finished[0], "tea");
  EXPECT_EQ(finished[3], "1") << "the notice was given for this run";

  // The card goes after its two seconds and the strip is back; the finished run gives no second notice.
  EXPECT_TRUE(eventually([&] { return !square_shown(screenshot("after")); }, 20s));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(count("notification: Timer - tea finished"), 1u) << output();
}

// What the deck sends that the daemon cannot act on costs one log line, or none, and the next press
// works. Presses are handled in order, so once the next one has run, the one before has logged all it
// will.
TEST_F(DaemonPresses, FailuresLogOneLineEachAndTheNextPressWorks) {
  start_following();
  struct Case {
    std::vector<std::string> deck_sends;
    std::string logged;  ///< empty: nothing to log
  };
  const auto tap_words = [](Slot slot) { return std::vector<std::string>{"tap", std::to_string(slot)}; };
  const Case cases[] = {
      {tap_words(missing_program_slot), "action failed: starting korrimand-no-such-program: No such file or directory"},
      {tap_words(http_slot), "action failed: starting curl: No such file or directory"},
      // No opener on the daemon's PATH.
      {tap_words(link_slot),
       "action failed: could not open https://example.org/deck: starting xdg-open: No such file or directory"},
      // The shell started; what its command does afterwards is never looked at.
      {tap_words(failing_shell_slot), ""},
      // A report of three bytes has no action id.
      {{"report", "0", "2", "0"}, ""},
      {{"report", "0", "2", "0", "200"}, "press reported action id 200, which no profile registered"},
  };
  const auto lines_of_failure = [&] { return count("action failed: ") + count("press reported action id"); };
  std::filesystem::remove(bin() / "curl");
  std::string shell_lines;
  std::size_t failures = 0;
  for (const auto& [deck_sends, logged] : cases) {
    ASSERT_EQ(ctl(deck_sends).exit_code, 0) << deck_sends[0];
    tap(shell_slot);
    shell_lines += shell_line + "\n";
    EXPECT_TRUE(file_becomes(written("shell.log"), shell_lines)) << output();
    if (!logged.empty()) {
      ++failures;
      EXPECT_EQ(count(logged), 1u) << output();
    }
    EXPECT_EQ(lines_of_failure(), failures) << output();
  }

  std::filesystem::create_symlink("/usr/bin/curl", bin() / "curl");
  tap(http_slot);
  const auto request = listener.next();
  ASSERT_TRUE(request) << output();
  EXPECT_TRUE(request->head.starts_with("POST /hook?deck=1 HTTP/1.1\r\n")) << request->head;
}

}  // namespace
}  // namespace korrimand
