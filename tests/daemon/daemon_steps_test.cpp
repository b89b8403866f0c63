// The daemon's steps driven through its state record, with a scripted port in place of the deck.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "context/foreground.h"
#include "daemon/connection.h"
#include "daemon/daemon.h"
#include "daemon/linked_pass.h"
#include "daemon/status_frame.h"
#include "daemon/tray.h"
#include "home/data_dir.h"
#include "home/device_record.h"
#include "link/fake_serial_port.h"
#include "link/frame.h"
#include "link/frame_format.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "render/live_colours.h"
#include "render/raw.h"
#include "support/whole_file.h"

namespace korrimand::daemon {
namespace {

using test::Bytes;
using test::FakeSerialPort;

// Dereferences event_for's result unchecked, so callers pass only names that map to an event.
DaemonEvent named(std::string_view name) {
  return *event_for(handoff::Message{handoff::NamedRequest{std::string(name)}});
}

// Names match case-sensitively, so the lowercase spelling yields no event. A tagged payload counts
// only with the tag 0x4B434544 and a NUL between sender and text; "Slack\0ping" is built with
// length 10 because the plain literal constructor would stop at the NUL.
TEST(DaemonEvents, EachMessageStandsForItsEvent) {
  const struct {
    handoff::Message message;
    std::optional<DaemonEvent> event;
  } cases[] = {
      {handoff::NamedRequest{"KorrimandSyncNow"}, DaemonEvent{EventKind::sync_now}},
      {handoff::NamedRequest{"KorrimandSyncAllNow"}, DaemonEvent{EventKind::sync_all_now}},
      {handoff::NamedRequest{"KorrimandFlashNow"}, DaemonEvent{EventKind::flash_now}},
      {handoff::NamedRequest{"KorrimandSecondInstance"}, DaemonEvent{EventKind::second_instance}},
      {handoff::NamedRequest{"korrimandsyncnow"}, std::nullopt},
      {handoff::TaggedPayload{0x4B434544, std::string("Slack\0ping", 10)},
       DaemonEvent{EventKind::notify, 0, {"Slack", "ping"}}},
      {handoff::TaggedPayload{0x4B434544, "no separator"}, std::nullopt},
      {handoff::TaggedPayload{0x12345678, std::string("Slack\0ping", 10)}, std::nullopt},
  };
  for (const auto& [message, event] : cases) EXPECT_EQ(event_for(message), event);
}

TEST(DaemonEvents, TheQueueHoldsThirtyTwoAndDropsTheRest) {
  EventQueue queue;
  int taken = 0;
  // Of 40 pushes only the first 32 are taken; push reports each refusal with false.
  for (int i = 0; i < 40; ++i) taken += queue.push(DaemonEvent{EventKind::notify, i}) ? 1 : 0;
  EXPECT_EQ(taken, 32);
  // take_all returns the kept items in push order (0 first, 31 last) and leaves the queue empty.
  const auto all = queue.take_all();
  ASSERT_EQ(all.size(), 32u);
  EXPECT_EQ(all.front().item, 0);
  EXPECT_EQ(all.back().item, 31);
  EXPECT_EQ(queue.size(), 0u);
}

// Requests asked several times in one batch are done once; each batch starts afresh.
TEST(DaemonEvents, ABatchSetsEachRequestOnce) {
  const struct {
    std::vector<std::string_view> names;
    Requests requests;
  } cases[] = {
      {{"KorrimandSyncNow", "KorrimandSyncNow", "KorrimandSyncNow"}, {true, false, false}},
      {{"KorrimandSyncAllNow", "KorrimandSyncNow"}, {true, true, false}},
      {{"KorrimandFlashNow", "KorrimandSyncNow"}, {true, false, true}},
      {{}, {}},
  };
  // One state serves every case, so the empty last case shows that handle_events resets the
  // requests rather than carrying over the previous batch's flags.
  DaemonState state;
  for (const auto& [names, requests] : cases) {
    for (const auto name : names) state.events.push(named(name));
    handle_events(state);
    EXPECT_EQ(state.requests, requests) << names.size();
  }
}

// The fields are positional: the defaults give protocol 3, panel 0x9341, 320x240, free_ram 1100
// and firmware 0.2.1, the values the connection log line repeats; deck_info(2, 1) becomes the
// refused deck with firmware 0.1.1.
link::DeviceInfo deck_info(std::uint8_t protocol = 3, std::uint8_t minor = 2) {
  return {protocol, 0x9341, 320, 240, 1100, 0, minor, 1, link::no_unit_id};
}

// A link over a scripted port that takes every write.
link::Link scripted_link(FakeSerialPort** port = nullptr) {
  // The optional out-pointer lets a test script and inspect the port after the link has taken
  // ownership of it; the pointer is only borrowed.
  auto owned = std::make_unique<FakeSerialPort>();
  if (port != nullptr) *port = owned.get();
  auto made = link::make_link(std::move(owned));
  // The device info is set directly, so the tests get a linked deck without any exchange on the
  // port.
  made.device = deck_info();
  return made;
}

TEST(TrayTexts, TheMenuFollowsTheLinkTheProfileAndTheMarks) {
  DaemonState state;
  state.compiled.profiles = {Profile{.name = "default"}, Profile{.name = "code"}};
  // Each item is rendered as "id text" plus "(grayed)" or "(checked)" markers, and each separator
  // as "-", so a whole menu compares as one list of strings.
  auto labels = [&](bool marked) {
    std::vector<std::string> out;
    for (const auto& item : tray_menu(state, marked)) {
      out.push_back(item.separator ? "-" : fmt::format("{} {}{}{}", item.id, item.text, item.enabled ? "" : " (grayed)",
                                                       item.checked ? " (checked)" : ""));
    }
    return out;
  };
  const std::vector<std::string> disconnected{"0 No deck connected (grayed)", "-", "1 Open Studio", "2 Sync now",
                                              "3 Reconnect", "8 Update deck firmware (grayed)", "-",
                                              "4 Pin auto-follow", fmt::format("5 {}", platform::autostart_label()),
                                              "-", "6 Open log", "-", "7 Quit"};
  EXPECT_EQ(labels(false), disconnected);
  EXPECT_EQ(tray_tooltip(state), "Korrimand - no deck connected");

  state.link = scripted_link();
  state.known_firmware = Version{0, 2, 1};
  state.pinned = true;
  // With `marked` true the autostart entry is checked, while the pin entry's check follows
  // state.pinned; indices 5, 7 and 8 are the firmware, pin and autostart entries of the list
  // above.
  auto shown = labels(true);
  EXPECT_EQ(shown[0], "0 Connected (grayed)");
  EXPECT_EQ(shown[5], "8 Reflash deck firmware (0.2.1)");
  EXPECT_EQ(shown[7], "4 Pin auto-follow (checked)");
  EXPECT_EQ(shown[8], fmt::format("5 {} (checked)", platform::autostart_label()));
  EXPECT_EQ(tray_tooltip(state), "Korrimand - panel 0x9341");

  state.current_profile = 1;
  // An older known firmware turns the entry into an offer to update to 0.2.1; equal to 0.2.1, as
  // above, it offers a reflash.
  state.known_firmware = Version{0, 1, 9};
  shown = labels(false);
  EXPECT_EQ(shown[0], "0 Connected - profile: code (grayed)");
  EXPECT_EQ(shown[5], "8 Update deck firmware to 0.2.1");
}

TEST(StatusFrame, ReadingsTimeDateAndTitleInTheirPlaces) {
  const platform::LocalTime now{2026, 12, 7, 0, 9, 5, 0};
  // With no readings (nullopt), each reading slot carries its letter, 0xFF and "   --"; the time
  // bytes, the date text and the title follow.
  const auto frame = status_frame(default_bar, std::nullopt, now, true, "main.rs - Korrimand");
  std::string expected = "C\xFF   --R\xFF   --D\xFF   --U\xFF   --";
  expected += std::string{'\x09', '\x05', '\x01', '\x0A'} + "Sun 07 Dec" + "main.rs - Korrimand";
  EXPECT_EQ(std::string(frame.begin(), frame.end()), expected);

  // The title takes what is left of the 80 bytes, at most 38.
  const auto long_title = status_frame(default_bar, std::nullopt, now, false, std::string(60, 'x'));
  // However long the title, the frame stops at 80 bytes.
  EXPECT_EQ(long_title.size(), 80u);
  EXPECT_EQ(long_title[30], 0);
}

class DaemonConnection : public testing::Test {
 protected:
  void SetUp() override {
    // The device record is removed first so record() starts empty for each test.
    remove_device_record(data_dir());
    log_start = log_text().size();
  }
  DaemonState state;
  std::size_t log_start = 0;  // the log is the process's: this test's lines come after
  std::optional<DeviceRecord> record() const { return read_device_record(data_dir()); }
  void attempt(std::expected<link::Link, link::DiscoveryFailure> outcome) {
    // Link owns its port and cannot be copied, and a std::function needs a copyable callable, so
    // the outcome lives behind a shared_ptr; the lambda moves it out, so one attempt calls it
    // once.
    auto shared = std::make_shared<decltype(outcome)>(std::move(outcome));
    state.find_deck = [shared](const link::DiscoveryNotes& notes) {
      notes("discovery: no serial port carried the deck's USB identity (Leonardo-class VID)");
      return std::move(*shared);
    };
    // Backdated 3 s so that connection_step's wait between attempts has passed; link_state_step
    // then updates the record and last_connected from the result.
    state.last_attempt = Clock::now() - std::chrono::seconds(3);
    connection_step(state);
    link_state_step(state);
  }
  static std::string log_text() { return platform::read_file(data_dir() / "deck.log", test::whole_file).value_or(""); }
};

TEST_F(DaemonConnection, AFailureIsLoggedOncePerTextAndARefusalIsRecorded) {
  // The same failure text twice is logged once; after the refusal in between it counts as news
  // again, giving 2 lines in all.
  const auto nothing = [] { return link::DiscoveryFailure{make_error("no Korrimand deck found - check the USB cable"), {}}; };
  attempt(std::unexpected(nothing()));
  attempt(std::unexpected(nothing()));
  EXPECT_EQ(record(), std::nullopt);

  // A refusal that carries the device's info writes the record with its firmware and reason and
  // sets known_firmware.
  attempt(std::unexpected(link::DiscoveryFailure{make_error("device speaks protocol v2"), deck_info(2, 1)}));
  EXPECT_EQ(record(), (DeviceRecord{Version{0, 1, 1}, "device speaks protocol v2"}));
  EXPECT_EQ(state.known_firmware, (Version{0, 1, 1}));

  attempt(std::unexpected(nothing()));  // nothing at all after a refusal: the record goes
  EXPECT_EQ(record(), std::nullopt);

  const auto log = log_text().substr(log_start);
  const auto count = [&](std::string_view line) {
    std::size_t found = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("no deck: no Korrimand deck found - check the USB cable"), 2u);  // before and after the refusal
  EXPECT_EQ(count("no deck: device speaks protocol v2"), 1u);
  // Every attempt found no port with the board's identity: said once, not every 2 s.
  EXPECT_EQ(count("discovery: no serial port carried"), 1u);
}

TEST_F(DaemonConnection, AFoundDeckIsRecordedUntilItsLinkGoes) {
  // A successful connection records the firmware with an empty reason.
  attempt(scripted_link());
  ASSERT_TRUE(connected(state));
  EXPECT_TRUE(state.last_connected);
  EXPECT_EQ(record(), (DeviceRecord{Version{0, 2, 1}, ""}));
  EXPECT_NE(log_text().find("connected: panel 0x9341 free_ram 1100 firmware 0.2.1"), std::string::npos);

  // close_link alone leaves the record; the following link_state_step notices the lost link and
  // removes it.
  close_link(state);
  link_state_step(state);
  EXPECT_FALSE(state.last_connected);
  EXPECT_EQ(record(), std::nullopt);

  // After a link, what discovery finds is news again.
  const auto before = log_text().size();
  attempt(std::unexpected(link::DiscoveryFailure{make_error("no Korrimand deck found - check the USB cable"), {}}));
  EXPECT_NE(log_text().find("discovery: no serial port carried", before), std::string::npos);
}

// A busy deck is given ten ticks; the tenth time-out in a row drops the link, a good tick in between
// starts the count again.
TEST_F(DaemonConnection, TenStatusFramesInARowThatTimeOutDropTheLink) {
  // Nine busy ticks leave the link up with missed_ticks 9, and a good tick resets the count to 0;
  // with 10 the tenth drops the link, and the next link starts again from 0.
  for (const int busy : {9, 10}) {
    FakeSerialPort* port = nullptr;
    state.link = scripted_link(&port);
    state.pinned = true;  // no profile switch in the way
    // The port times out on strip frames for the given number of writes; each tick is backdated 2
    // s so that tick_step runs.
    port->busy_at = static_cast<std::uint8_t>(link::FrameType::strip);
    port->busy_writes = busy;
    state.missed_ticks = 0;
    for (int tick = 0; tick < busy; ++tick) {
      state.last_tick = Clock::now() - std::chrono::seconds(2);
      tick_step(state);
    }
    if (busy == 10) {
      EXPECT_FALSE(connected(state));
      EXPECT_NE(log_text().find("device has not kept up for 10s; reconnecting"), std::string::npos);
      attempt(scripted_link());
      EXPECT_EQ(state.missed_ticks, 0);  // the next link counts from nothing
      continue;
    }
    ASSERT_TRUE(connected(state));
    EXPECT_EQ(state.missed_ticks, 9);
    state.last_tick = Clock::now() - std::chrono::seconds(2);
    tick_step(state);
    EXPECT_TRUE(connected(state));
    EXPECT_EQ(state.missed_ticks, 0);
  }
}

// Pinned, the tick shows no other profile whatever is in front; resumed, the next tick chooses again.
TEST_F(DaemonConnection, PinnedAutoFollowKeepsTheProfileShown) {
  FakeSerialPort* port = nullptr;
  state.link = scripted_link(&port);
  // "elsewhere" matches a program that is not running, so an unpinned tick chooses "default"
  // (index 0) and sends it as a show frame.
  state.compiled.profiles = {Profile{.name = "default"}, Profile{.name = "elsewhere", .match = {"no-such-program"}}};
  state.current_profile = 1;
  const auto shows = [&] {
    std::vector<Bytes> sent;
    for (const auto& frame : port->writes) {
      if (frame.size() > 2 && frame[2] == static_cast<std::uint8_t>(link::FrameType::show)) sent.push_back(frame);
    }
    return sent;
  };
  const auto tick = [&] {
    state.last_tick = Clock::now() - std::chrono::seconds(2);
    // Resetting page_wait stands for the deck having shown the last page, so the tick is not held
    // back waiting for it.
    state.page_wait.reset();
    tick_step(state);
  };

  // Each toggle flips the flag and logs "auto-follow pinned" or "auto-follow resumed", both
  // checked at the end.
  toggle_pin(state.pinned);
  tick();
  tick();
  EXPECT_EQ(shows(), std::vector<Bytes>{});
  EXPECT_EQ(state.current_profile, std::optional<std::size_t>(1));

  toggle_pin(state.pinned);
  tick();
  const std::uint8_t first_page_of_default[] = {0, 0};
  EXPECT_EQ(shows(), std::vector<Bytes>{*link::encode_frame(0x03, first_page_of_default)});
  EXPECT_EQ(state.current_profile, std::optional<std::size_t>(0));
  EXPECT_NE(log_text().find("auto-follow pinned\n"), std::string::npos);
  EXPECT_NE(log_text().find("auto-follow resumed\n"), std::string::npos);
}

// The strip accent is the profile's own screen colour, else slate; the deck is sent a palette only
// when it differs from the last one it took, the welcome's built-in palette included.
TEST_F(DaemonConnection, ThePaletteFollowsTheAccentAndTravelsOnlyWhenItChanges) {
  FakeSerialPort* port = nullptr;
  state.compiled.profiles = {Profile{.name = "default"}};
  attempt(scripted_link(&port));
  // Reads the first colour of each 10-byte palette payload as a little-endian 16-bit value, then
  // clears the writes so the next call sees only newer frames.
  const auto first_colours_sent = [&] {
    std::vector<std::uint16_t> firsts;
    for (const auto& frame : port->written_frames()) {
      const auto payload = frame.payload();
      if (frame.type == static_cast<std::uint8_t>(link::FrameType::palette) && payload.size() == 10) {
        firsts.push_back(static_cast<std::uint16_t>(payload[0] | payload[1] << 8));
      }
    }
    port->writes.clear();
    return firsts;
  };
  const auto tick = [&] {
    state.last_tick = Clock::now() - std::chrono::seconds(2);
    state.page_wait.reset();  // the deck has shown what it was told
    tick_step(state);
  };
  const auto slate = pack_rgb565(live_colour::slate);
  // The welcome sent on connecting carries slate.
  EXPECT_EQ(first_colours_sent(), std::vector<std::uint16_t>{slate}) << "the welcome's";

  tick();
  EXPECT_EQ(first_colours_sent(), std::vector<std::uint16_t>{}) << "a plain profile keeps slate";
  EXPECT_EQ(state.accent, live_colour::slate);

  // The new colour, together with the profile chosen afresh, is sent once; the following tick
  // finds it in use and sends nothing.
  state.compiled.profiles[0].screen = ScreenSpec{.color = "#204080"};
  state.current_profile.reset();  // as after a sync: the profile is chosen and shown again
  tick();
  EXPECT_EQ(first_colours_sent(), std::vector<std::uint16_t>{pack_rgb565(Rgb{0x20, 0x40, 0x80})});
  tick();
  EXPECT_EQ(first_colours_sent(), std::vector<std::uint16_t>{}) << "the accent in use already";

  // With last_palette forgotten, slate counts as different again and is sent, even though it was
  // the accent before the blue.
  state.last_palette.reset();  // a sync sends the built-in palette without remembering it
  state.compiled.profiles[0].screen.reset();
  state.current_profile.reset();
  tick();
  EXPECT_EQ(first_colours_sent(), std::vector<std::uint16_t>{slate});
}

}  // namespace
}  // namespace korrimand::daemon
