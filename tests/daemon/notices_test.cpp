// Notices on the strip, driven through the daemon's state with a scripted port as the deck.

#include "daemon/notices.h"

#include <gtest/gtest.h>

#include "daemon/linked_pass.h"
#include "home/data_dir.h"
#include "home/one_value_settings.h"
#include "link/fake_serial_port.h"
#include "link/frame.h"
#include "link/frame_format.h"
#include "platform/files.h"
#include "render/live_colours.h"
#include "support/whole_file.h"

namespace korrimand::daemon {
namespace {

using test::Bytes;
using test::FakeSerialPort;

// Each test starts with notifications on for 2 seconds and one profile shown and pinned. The link
// owns a fake serial port, and the fixture keeps a raw pointer to it so tests can make writes fail
// and read back the frames sent.
class Notices : public testing::Test {
 protected:
  DaemonState state;
  FakeSerialPort* port = nullptr;
  std::size_t log_start = 0;

  void SetUp() override {
    ASSERT_TRUE(set_notifications(true, 2));
    auto owned = std::make_unique<FakeSerialPort>();
    port = owned.get();
    state.link = link::make_link(std::move(owned));
    state.compiled.profiles = {Profile{.name = "default"}};
    state.current_profile = 0;
    state.accent = live_colour::slate;  // shown, so its accent is set
    state.pinned = true;  // no profile switch in the way
    // The offset is taken after setup, so new_log holds only the lines this test causes.
    log_start = whole_log().size();
  }
  // Notifications are switched back on for 2 seconds here because a case rewrites the switch file
  // and the setting outlives the test.
  void TearDown() override { EXPECT_TRUE(set_notifications(true, 2)); }

  static std::string whole_log() { return platform::read_file(data_dir() / "deck.log", test::whole_file).value_or(""); }
  std::string new_log() const { return whole_log().substr(log_start); }

  std::vector<std::pair<std::string, std::string>> waiting() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& notice : state.notices) out.emplace_back(notice.source, notice.text);
    return out;
  }

  // The types of the frames written since the last call, in order, and the last strip payload.
  std::vector<std::uint8_t> frames_written(Bytes* last_strip = nullptr) {
    std::vector<std::uint8_t> types;
    for (const auto& frame : port->written_frames()) {
      // Only a change of type adds an entry, so frames blit, blit, strip read as {blit, strip}.
      if (types.empty() || types.back() != frame.type) types.push_back(frame.type);
      if (last_strip && frame.type == static_cast<std::uint8_t>(link::FrameType::strip)) {
        *last_strip = Bytes(frame.payload().begin(), frame.payload().end());
      }
    }
    // Clearing the recorded writes means the next call sees only frames sent after this one.
    port->writes.clear();
    return types;
  }
};

constexpr auto blit = static_cast<std::uint8_t>(link::FrameType::blit);
constexpr auto strip = static_cast<std::uint8_t>(link::FrameType::strip);
constexpr auto palette = static_cast<std::uint8_t>(link::FrameType::palette);

TEST_F(Notices, TheSwitchesAndTheLinkDecideWhetherANoticeIsTaken) {
  struct Case {
    const char* file;
    bool connected;
    const char* logged;
  };
  // Either a "0" switch or a missing link refuses the notice, and without a link the "no deck"
  // reason is logged even when the file switches notices on.
  const Case cases[] = {
      {"0 5", true, "notification ignored (turned off in Studio)"},
      {"0", false, "notification ignored (no deck)"},
      {"1 5", false, "notification ignored (no deck)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::replace_file(data_dir() / "deck-notify.txt", c.file));
    // The offset is reset for each case so a match cannot come from an earlier case's line.
    log_start = whole_log().size();
    notify(state, c.connected, "CI", "build done");
    EXPECT_TRUE(state.notices.empty()) << c.file;
    EXPECT_NE(new_log().find(c.logged), std::string::npos) << c.file << ": " << new_log();
  }
  // Switched on again without a restart: the next notice is taken, with the file's seconds.
  ASSERT_TRUE(platform::replace_file(data_dir() / "deck-notify.txt", "1 7"));
  notify(state, true, "CI", "build done");
  EXPECT_EQ(state.notices.size(), 1u);
  EXPECT_EQ(notifications().seconds, 7);
  // The switch file is removed so that no later test reads this test's "1 7".
  std::filesystem::remove(data_dir() / "deck-notify.txt");
}

TEST_F(Notices, SourcesAndTextsAreFoldedAndFitted) {
  struct Case {
    std::string source, text, shown_source, shown_text;
  };
  const std::string long_text(100, 'x');
  // Cases: an empty source becomes "Notice" and spaces are trimmed. A 40-character source is cut
  // to 29 characters plus "..", and a 100-character text to 60 plus "..". Dashes and curly quotes
  // are folded to plain ASCII.
  const Case cases[] = {
      {"", "ping", "Notice", "ping"},
      {"  slack  ", "  hi  ", "slack", "hi"},
      {std::string(40, 's'), "t", std::string(29, 's') + "..", "t"},
      {"CI", long_text, "CI", std::string(60, 'x') + ".."},
      {"Build\xE2\x80\x94" "bot", "\xE2\x80\x9C" "done\xE2\x80\x9D", "Build-bot", "\"done\""},
  };
  for (const auto& c : cases) {
    state.notices.clear();
    notify(state, true, c.source, c.text);
    EXPECT_EQ(waiting(), (std::vector<std::pair<std::string, std::string>>{{c.shown_source, c.shown_text}})) << c.source;
  }
}

TEST_F(Notices, AFullQueueDropsTheOldestOneAtATime) {
  for (const char* text : {"1", "2", "3", "4", "5", "6"}) notify(state, true, "CI", text);
  // The queue holds four, so six notices push out "1" and then "2", one log line for each.
  EXPECT_EQ(waiting(), (std::vector<std::pair<std::string, std::string>>{{"CI", "3"}, {"CI", "4"}, {"CI", "5"}, {"CI", "6"}}));
  const auto log = new_log();
  const std::string dropped = "notification queue is full; dropped the oldest";
  std::size_t lines = 0;
  for (auto at = log.find(dropped); at != std::string::npos; at = log.find(dropped, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << log;
}

TEST_F(Notices, ACardIsShownWhileTheStripHoldsStillThenTakenDown) {
  // With a known status frame, the strip sent under the card can be compared byte for byte.
  state.last_status_frame = {1, 2, 3};
  notify(state, true, "CI", "build done");
  notify(state, true, "Slack", "ping");
  notices_step(state);
  EXPECT_TRUE(card_up(state));
  EXPECT_EQ(frames_written(), (std::vector<std::uint8_t>{blit}));
  EXPECT_NE(new_log().find("notification: CI - build done"), std::string::npos);

  // Under the card the strip gets the frame it had; the next notice waits.
  state.last_tick = Clock::now() - std::chrono::seconds(2);
  tick_step(state);
  Bytes sent_strip;
  EXPECT_EQ(frames_written(&sent_strip), (std::vector<std::uint8_t>{strip, blit})) << "the status, then the dial";
  EXPECT_EQ(sent_strip, (Bytes{1, 2, 3}));
  EXPECT_EQ(state.notices.size(), 1u);

  // Time is up: the palette again and a fresh status frame; the next card comes at the next tick.
  state.notice_until = Clock::now() - std::chrono::milliseconds(1);
  notices_step(state);
  EXPECT_FALSE(card_up(state));
  EXPECT_EQ(frames_written(&sent_strip), (std::vector<std::uint8_t>{palette, strip}));
  // The status frame is rebuilt rather than resent, and last_status_frame is updated to the frame
  // sent.
  EXPECT_NE(sent_strip, (Bytes{1, 2, 3}));
  EXPECT_EQ(sent_strip, state.last_status_frame);
  // The second call shows the waiting Slack notice, which empties the queue.
  notices_step(state);
  EXPECT_TRUE(card_up(state));
  EXPECT_TRUE(state.notices.empty());
}

TEST_F(Notices, FailuresKeepTheNoticeAndTheCard) {
  notify(state, true, "CI", "build done");
  // The fake port fails on a blit write, so showing the card fails and the notice is put back.
  port->unplugged_at = blit;
  notices_step(state);
  EXPECT_FALSE(card_up(state));
  EXPECT_EQ(state.notices.size(), 1u) << "back at the head of the queue";

  port->unplugged_at.reset();
  notices_step(state);
  ASSERT_TRUE(card_up(state));
  state.notice_until = Clock::now() - std::chrono::milliseconds(1);
  // Taking the card down needs the palette write; failing that write leaves the card up.
  port->unplugged_at = palette;
  notices_step(state);
  EXPECT_TRUE(card_up(state)) << "the card stays until the palette goes through";
}

}  // namespace
}  // namespace korrimand::daemon
