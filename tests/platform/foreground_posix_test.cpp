// The window in front on X11: the test plays the window manager on a virtual display (Xvfb, no
// manager of its own), creates the windows and publishes the EWMH properties itself. The backend
// decides once per process whether it can read windows, so each reading runs in a child process
// with the display it is meant to see.

#include "platform/foreground.h"

#include "context/foreground.h"
#include "home/data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "support/process.h"
#include "support/x_display_posix.h"

namespace korrimand {
namespace {

using test::FakeWindowManager;
using test::ProcessOptions;
using test::VirtualDisplay;

constexpr const char* window_probe_variable = "KORRIMAND_FOREGROUND_PROBE";

std::string describe_window(const platform::WindowInfo& window) { return window.title + " | " + window.image_path; }

// Runs only as the child of the tests below, on the display they prepared (or none).
TEST(ForegroundPosixProbe, PrintWhatTheBackendSees) {
  if (std::getenv(window_probe_variable) == nullptr) GTEST_SKIP() << "runs only as a child of ForegroundPosixTest";
  const auto readable = platform::windows_readable();
  std::printf("probe readable=%s\n", readable ? "yes" : readable.error().render().c_str());
  if (const auto front = platform::foreground_window()) std::printf("probe front=%s\n", describe_window(*front).c_str());
  for (const auto& window : platform::visible_windows()) std::printf("probe visible=%s\n", describe_window(window).c_str());
  for (int reading = 0; reading < 2; ++reading) {
    if (const auto front = read_foreground()) {
      std::printf("probe read=%s | %s\n", front->process.c_str(), front->title.c_str());
    }
  }
  for (const auto& program : list_windows()) std::printf("probe listed=%s | %s\n", program.process.c_str(), program.title.c_str());
  std::istringstream log(test::slurp(data_dir() / "deck.log").value_or(""));
  for (std::string line; std::getline(log, line);) std::printf("probe log=%s\n", test::without_stamps(line).c_str());
}

std::string probe_windows(const std::string& display) {
  ProcessOptions options;
  options.env = {{"DISPLAY", display}, {window_probe_variable, "1"}};
  return test::run_probe("ForegroundPosixProbe.*", options);
}

class ForegroundPosixTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::xvfb_installed()) GTEST_SKIP() << "Xvfb is needed";
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(wm_.connect(display_->name()));
  }

  std::unique_ptr<VirtualDisplay> display_;
  FakeWindowManager wm_;
};

TEST_F(ForegroundPosixTest, ReportsTheWindowsTheManagerPublishes) {
  const xcb_atom_t utf8 = wm_.atom("UTF8_STRING");
  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::uint32_t own_pid = static_cast<std::uint32_t>(getpid());

  const xcb_window_t editor = wm_.create_window(true);
  wm_.set_text(editor, "_NET_WM_NAME", utf8, "Caf\xC3\xA9 \xE2\x80\x93 r\xC3\xA9sum\xC3\xA9   \xE2\x9C\x93 draft");
  wm_.set_text(editor, "WM_NAME", XCB_ATOM_STRING, "not this one");
  wm_.set_numbers(editor, "_NET_WM_PID", XCB_ATOM_CARDINAL, {own_pid});
  const xcb_window_t old_style = wm_.create_window(true);  // WM_NAME only, Latin-1, no pid
  wm_.set_text(old_style, "WM_NAME", XCB_ATOM_STRING, "Na\xEFve terminal");
  const xcb_window_t hidden = wm_.create_window(false);
  wm_.set_text(hidden, "_NET_WM_NAME", utf8, "hidden");
  wm_.set_numbers(hidden, "_NET_WM_PID", XCB_ATOM_CARDINAL, {own_pid});
  const xcb_window_t second = wm_.create_window(true);
  wm_.set_text(second, "_NET_WM_NAME", utf8, "Second window of the tests");
  wm_.set_numbers(second, "_NET_WM_PID", XCB_ATOM_CARDINAL, {own_pid});
  const xcb_window_t unmanaged = wm_.create_window(true);  // mapped, but in no client list
  wm_.set_text(unmanaged, "_NET_WM_NAME", utf8, "unmanaged");

  // Bottom to top: the editor is on top, the second window under the old-style one.
  wm_.set_numbers(wm_.root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {second, hidden, old_style, editor});
  wm_.set_numbers(wm_.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {editor});
  wm_.settle();

  const std::string editor_title = "Caf\xC3\xA9 \xE2\x80\x93 r\xC3\xA9sum\xC3\xA9   \xE2\x9C\x93 draft";
  EXPECT_EQ(probe_windows(display_->name()),
            "readable=yes\n"
            "front=" + editor_title + " | " + self + "\n"
            "visible=" + editor_title + " | " + self + "\n"
            "visible=Na\xC3\xAFve terminal | \n"
            "visible=Second window of the tests | " + self + "\n"
            "read=korrimand_tests | Cafe - resume ? draft\n"
            "read=korrimand_tests | Cafe - resume ? draft\n"
            "listed=korrimand_tests | Cafe - resume ? draft\n");

  wm_.set_numbers(wm_.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {old_style});
  wm_.settle();
  const auto old_style_seen = probe_windows(display_->name());
  EXPECT_NE(old_style_seen.find("front=Na\xC3\xAFve terminal | \n"), std::string::npos) << old_style_seen;
  EXPECT_NE(old_style_seen.find("read= | Naive terminal\n"), std::string::npos) << old_style_seen;

  // A manager with nothing in front publishes None.
  wm_.set_numbers(wm_.root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {XCB_WINDOW_NONE});
  wm_.settle();
  const auto nothing_seen = probe_windows(display_->name());
  EXPECT_EQ(nothing_seen.find("front="), std::string::npos) << nothing_seen;
  EXPECT_EQ(nothing_seen.find("read="), std::string::npos) << nothing_seen;
  EXPECT_EQ(nothing_seen.find("log="), std::string::npos) << nothing_seen;  // a display with nothing in front is no fault
}

TEST(ForegroundPosixNoDisplay, SeesNothingAndLogsWhyOnce) {
  int number = 4000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::pair<std::string, std::string> cases[] = {
      {"", "readable=no X display\nlog=no X display; auto-follow sees no window in front\n"},
      {":" + std::to_string(number),
       "readable=cannot connect to the X display\n"
       "log=cannot connect to the X display; auto-follow sees no window in front\n"},
  };
  for (const auto& [display, seen] : cases) EXPECT_EQ(probe_windows(display), seen) << display;
}

}  // namespace
}  // namespace korrimand
