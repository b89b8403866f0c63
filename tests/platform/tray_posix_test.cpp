// The tray on a private session bus, with the test playing the desktop (support/sni_desktop_posix.h):
// a StatusNotifierWatcher and a notification server on a thread of their own, and a panel on the
// test's thread that reads the icon and the menu and clicks, serving the tray in turn as the daemon's
// loop would.

#include "platform/tray.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <array>
#include <chrono>

#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/session_bus.h"
#include "support/sni_desktop_posix.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;
using test::SeenBalloon;
using test::sni_patience;
using test::sni_read_variant;
using test::SniDesktop;
using test::SniPanel;

// The daemon's menu while a deck is connected; "_" in a profile name must stay a plain character.
const std::vector<TrayMenuItem> sni_connected_menu{
    {0, "Connected - profile: my_work", false, false, false},
    {0, "", true, false, true},
    {1, "Open Studio", true, false, false},
    {2, "Sync now", true, false, false},
    {3, "Reconnect", true, false, false},
    {8, "Reflash deck firmware (0.2.1)", true, false, false},
    {0, "", true, false, true},
    {4, "Pin auto-follow", true, true, false},
    {5, "Start at log-in", true, false, false},
    {0, "", true, false, true},
    {6, "Open log", true, false, false},
    {0, "", true, false, true},
    {7, "Quit", true, false, false},
};

// Expected `layout()` rendering of `sni_connected_menu`. The panel numbers items by position from
// 0 for the root, not by the core's ids. Separators carry only their type. The disabled status
// line shows enabled=false. The "_" is doubled so the panel does not take it as an access key. The
// item with its fourth field set shows as a checked checkmark.
const std::vector<std::string> sni_connected_layout{
    "0 children-display=\"submenu\"",
    "1 enabled=false, label=\"Connected - profile: my__work\"",
    "2 type=\"separator\"",
    "3 enabled=true, label=\"Open Studio\"",
    "4 enabled=true, label=\"Sync now\"",
    "5 enabled=true, label=\"Reconnect\"",
    "6 enabled=true, label=\"Reflash deck firmware (0.2.1)\"",
    "7 type=\"separator\"",
    "8 enabled=true, label=\"Pin auto-follow\", toggle-state=1, toggle-type=\"checkmark\"",
    "9 enabled=true, label=\"Start at log-in\"",
    "10 type=\"separator\"",
    "11 enabled=true, label=\"Open log\"",
    "12 type=\"separator\"",
    "13 enabled=true, label=\"Quit\"",
};

// `layout()` output starts with the revision line, so expected layouts get it put in front; lines
// are taken by value so the shared constant stays untouched.
std::vector<std::string> sni_with_revision(std::uint32_t revision, std::vector<std::string> lines) {
  lines.insert(lines.begin(), fmt::format("revision {}", revision));
  return lines;
}

// Each test gets a fresh `PrivateSessionBus`, built before the test body and gone after it, so
// registrations and signals from one test never reach another.
class TrayOnSessionBus : public testing::Test {
 protected:
  // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
  // null is returned; each test then asserts on the pointer.
  std::unique_ptr<Tray> open() {
    auto tray = open_tray();
    EXPECT_TRUE(tray) << tray.error().render();
    return tray ? std::move(*tray) : nullptr;
  }

  test::PrivateSessionBus bus;
};

// A plain TEST, not the fixture: no private bus exists, so only the two environment variables
// decide where `open_tray` looks.
TEST(TrayWithoutBus, OpeningFailsWithTheReason) {
  test::ScratchDir nothing;
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> runtime_dir;
    std::string message;
  };
  // Two cases point at an empty scratch dir, once by address and once by runtime dir, and both
  // fail on the missing socket; with neither variable set, the error names both.
  const Case cases[] = {
      {"unix:path=" + (nothing.path() / "bus").string(), std::nullopt,
       "cannot reach the session bus: No such file or directory"},
      {std::nullopt, nothing.path().string(), "cannot reach the session bus: No such file or directory"},
      {std::nullopt, std::nullopt, "cannot reach the session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"},
  };
  for (const auto& c : cases) {
    // Both variables are held by scoped objects for one iteration, so one case's settings do not
    // carry into the next.
    test::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime_dir);
    const auto tray = open_tray();
    ASSERT_FALSE(tray);
    EXPECT_EQ(tray.error().render(), c.message) << c.address.value_or("(no address)");
  }
}

TEST_F(TrayOnSessionBus, ShownIconRegistersOnceAndThePanelReadsIt) {
  // The first flag brings up a StatusNotifierWatcher and the second a notification server; the
  // later tests use each alone.
  SniDesktop desktop(true, true);
  const auto tray = open();
  ASSERT_TRUE(tray);
  const auto shown = tray->show(false, "Korrimand - no deck connected");
  ASSERT_TRUE(shown) << shown.error().render();
  ASSERT_EQ(desktop.registered().size(), 1u);
  EXPECT_TRUE(desktop.registered()[0].starts_with("org.kde.StatusNotifierItem-")) << desktop.registered()[0];

  // The panel talks to the registered name and is given the tray, so it can serve the tray between
  // its own calls, as the daemon's loop would.
  SniPanel panel(desktop.registered()[0], tray.get());
  // Values are in the panel's rendering: strings quoted, the ToolTip struct flattened.
  // `show(false, ...)` picks the network-offline icon.
  const std::pair<const char*, std::string> expected[] = {
      {"Category", "\"ApplicationStatus\""},
      {"Id", "\"korrimand\""},
      {"Title", "\"Korrimand\""},
      {"Status", "\"Active\""},
      {"IconName", "\"network-offline\""},
      {"ToolTip", "icon \"network-offline\" title \"Korrimand - no deck connected\" description \"\""},
      {"Menu", "\"/MenuBar\""},
      {"ItemIsMenu", "true"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(panel.property(name), value) << name;

  // Going to the connected state changes both icon and tooltip. So two signals come, NewIcon
  // before NewToolTip, and the icon becomes input-tablet.
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  ASSERT_TRUE(panel.serve_until([&] { return panel.signals.size() >= 2; }));
  EXPECT_EQ(panel.signals, (std::vector<std::string>{"NewIcon", "NewToolTip"}));
  EXPECT_EQ(panel.property("IconName"), "\"input-tablet\"");
  EXPECT_EQ(panel.property("ToolTip"), "icon \"input-tablet\" title \"Korrimand - panel 0x1A2B\" description \"\"");

  // The same state again changes nothing the panel must re-read, and registers nothing new.
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  // Only the tooltip text differs from the last state, so a single NewToolTip is the third signal.
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x0001"));
  ASSERT_TRUE(panel.serve_until([&] { return panel.signals.size() >= 3; }));
  EXPECT_EQ(panel.signals, (std::vector<std::string>{"NewIcon", "NewToolTip", "NewToolTip"}));
  EXPECT_EQ(desktop.registered().size(), 1u);
  // Showing and re-showing queue no menu events.
  EXPECT_TRUE(panel.events.empty());
}

// With no desktop on the bus, `show` fails with the missing watcher's name and queues nothing.
TEST_F(TrayOnSessionBus, WithoutAWatcherTheIconIsRefusedAndAWatcherThatComesLaterGetsIt) {
  const auto tray = open();
  ASSERT_TRUE(tray);
  const auto shown = tray->show(false, "Korrimand - no deck connected");
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().render(),
            "tray icon could not be registered with the notification area: "
            "nothing on the session bus owns org.kde.StatusNotifierWatcher");
  EXPECT_TRUE(tray->take_events().empty());

  // The panel gets an empty name: it is only there to serve the tray while waiting, since the tray
  // notices the watcher's arrival only while it is served.
  SniDesktop desktop(true, false);
  SniPanel panel("", tray.get());
  ASSERT_TRUE(panel.serve_until([&] { return !panel.events.empty(); }));
  // The watcher's arrival is reported as area_restarted with id 0, and the tray registers with it
  // unasked.
  EXPECT_EQ(panel.events, (std::vector<TrayEvent>{{TrayEvent::Kind::area_restarted, 0}}));
  ASSERT_TRUE(desktop.wait_for_registrations(1));
  EXPECT_TRUE(desktop.registered()[0].starts_with("org.kde.StatusNotifierItem-"));
  // Registered now: showing again does not register twice.
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  EXPECT_EQ(desktop.registered().size(), 1u);
}

// The first desktop is destroyed after registration and a second one starts. Serving the tray must
// bring a registration with the newcomer and one area_restarted event.
TEST_F(TrayOnSessionBus, AWatcherThatRestartsIsToldAgain) {
  auto first = std::make_unique<SniDesktop>(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  first.reset();
  SniDesktop second(true, false);
  SniPanel panel("", tray.get());
  ASSERT_TRUE(panel.serve_until([&] { return second.registered().size() == 1; }));
  EXPECT_EQ(panel.events, (std::vector<TrayEvent>{{TrayEvent::Kind::area_restarted, 0}}));
}

TEST_F(TrayOnSessionBus, ThePanelReadsTheMenuOfTheLastSetMenu) {
  SniDesktop desktop(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  tray->set_menu(sni_connected_menu);
  SniPanel panel(desktop.registered().at(0), tray.get());

  // One `set_menu` yields revision 1.
  EXPECT_EQ(panel.layout(), sni_with_revision(1, sni_connected_layout));
  // Asking only for "label" leaves the root and the separators as bare ids.
  EXPECT_EQ(panel.layout(0, {"label"}),
            (std::vector<std::string>{"revision 1", "0", "1 label=\"Connected - profile: my__work\"", "2", "3 label=\"Open Studio\"",
                                      "4 label=\"Sync now\"", "5 label=\"Reconnect\"",
                                      "6 label=\"Reflash deck firmware (0.2.1)\"", "7", "8 label=\"Pin auto-follow\"",
                                      "9 label=\"Start at log-in\"", "10", "11 label=\"Open log\"", "12",
                                      "13 label=\"Quit\""}));
  // Index 8 of the expected layout is item 8, because index 0 holds the root's line.
  EXPECT_EQ(panel.layout(8), (std::vector<std::string>{"revision 1", sni_connected_layout[8]}));
  // The menu has items 1 to 13, so 14 is refused with an error, not an empty layout.
  EXPECT_EQ(panel.layout(14), (std::vector<std::string>{"error: no menu item 14"}));

  // The menu is already current, so AboutToShow on the root answers that no update is needed.
  SniPanel::Reply shown;
  panel.call(shown, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow",
             [](sd_bus_message* m) { sd_bus_message_append(m, "i", std::int32_t{0}); });
  int needs_update = -1;
  ASSERT_GE(sd_bus_message_read(shown.message, "b", &needs_update), 0);
  EXPECT_EQ(needs_update, 0);

  SniPanel::Reply group;
  // An empty property list asks for all properties. Id 99 does not exist, and the reply below
  // shows it is left out rather than failing the call.
  panel.call(group, "/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", [](sd_bus_message* m) {
    const std::int32_t ids[] = {2, 8, 99};
    sd_bus_message_append_array(m, 'i', ids, sizeof ids);
    sd_bus_message_append(m, "as", 0);
  });
  std::vector<std::string> lines;
  // The reply is walked as a(ia{sv}): for each struct, its id, then each dict entry; the two inner
  // exits close the dict and the struct.
  sd_bus_message_enter_container(group.message, 'a', "(ia{sv})");
  while (sd_bus_message_enter_container(group.message, 'r', "ia{sv}") > 0) {
    std::int32_t id = 0;
    sd_bus_message_read(group.message, "i", &id);
    std::string line = std::to_string(id);
    sd_bus_message_enter_container(group.message, 'a', "{sv}");
    while (sd_bus_message_enter_container(group.message, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(group.message, "s", &key);
      line += fmt::format(" {}={}", key, sni_read_variant(group.message));
      sd_bus_message_exit_container(group.message);
    }
    sd_bus_message_exit_container(group.message);
    sd_bus_message_exit_container(group.message);
    lines.push_back(line);
  }
  // Properties come back in the reply's own order, which differs from the order in the `layout()`
  // rendering.
  EXPECT_EQ(lines, (std::vector<std::string>{"2 type=\"separator\"",
                                             "8 label=\"Pin auto-follow\" enabled=true toggle-type=\"checkmark\" toggle-state=1"}));
}

TEST_F(TrayOnSessionBus, AClickOnAnEnabledItemIsChosenWithTheCoresId) {
  SniDesktop desktop(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  tray->set_menu(sni_connected_menu);
  struct Case {
    std::int32_t menu_id;
    const char* event;
    std::vector<TrayEvent> events;
    std::string error;
  };
  // Menu ids are panel positions, and events carry the core's ids. Position 4 is Sync now (2), 6
  // is the firmware item (8), 13 is Quit (7), and 8 is Pin auto-follow (4). Disabled items,
  // separators and anything but "clicked" yield nothing, and an unknown id fails the call.
  const Case cases[] = {
      {4, "clicked", {{TrayEvent::Kind::chosen, 2}}, ""},   // Sync now
      {6, "clicked", {{TrayEvent::Kind::chosen, 8}}, ""},   // the firmware item, fourth with id 8
      {13, "clicked", {{TrayEvent::Kind::chosen, 7}}, ""},  // Quit
      {8, "clicked", {{TrayEvent::Kind::chosen, 4}}, ""},   // a checked item
      {1, "clicked", {}, ""},                               // the status line is disabled
      {2, "clicked", {}, ""},                               // a separator
      {4, "hovered", {}, ""},
      {0, "opened", {}, ""},
      {14, "clicked", {}, "no menu item 14"},
  };
  for (const auto& c : cases) {
    // A fresh panel per case keeps one case's events out of the next.
    SniPanel panel(desktop.registered().at(0), tray.get());
    EXPECT_EQ(panel.click(c.menu_id, c.event), c.error) << c.menu_id << " " << c.event;
    // One more serving round collects whatever the click queued.
    panel.serve_once();
    EXPECT_EQ(panel.events, c.events) << c.menu_id << " " << c.event;
  }
}

TEST_F(TrayOnSessionBus, AChangedMenuTellsThePanelOnce) {
  SniDesktop desktop(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  SniPanel panel(desktop.registered().at(0), tray.get());
  // Setting identical items twice emits one LayoutUpdated. The changed status text emits a second,
  // so the revisions read 1 then 2, each for parent 0.
  tray->set_menu(sni_connected_menu);
  tray->set_menu(sni_connected_menu);
  auto changed = sni_connected_menu;
  changed[0].text = "No deck connected";
  tray->set_menu(changed);
  ASSERT_TRUE(panel.serve_until([&] { return panel.signals.size() >= 2; }));
  EXPECT_EQ(panel.signals, (std::vector<std::string>{"LayoutUpdated 1 0", "LayoutUpdated 2 0"}));
  auto layout = sni_with_revision(2, sni_connected_layout);
  // Index 2 is item 1: index 0 is the revision and index 1 the root.
  layout[2] = "1 enabled=false, label=\"No deck connected\"";
  EXPECT_EQ(panel.layout(), layout);
  // A click goes to what the panel sees now.
  EXPECT_EQ(panel.click(1), "");
  panel.serve_once();
  EXPECT_TRUE(panel.events.empty());
}

TEST_F(TrayOnSessionBus, APanelCallWakesTheLoopsWait) {
  SniDesktop desktop(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  tray->set_menu(sni_connected_menu);
  SniPanel panel(desktop.registered().at(0), tray.get());
  // The Event call is sent without waiting for a reply and then flushed. Nothing serves the tray
  // here, so only `wait_any` can notice the pending message.
  sd_bus_message* call = nullptr;
  ASSERT_GE(sd_bus_message_new_method_call(panel.bus(), &call, desktop.registered()[0].c_str(), "/MenuBar",
                                           "com.canonical.dbusmenu", "Event"),
            0);
  // Signature isvu: menu position 3, "clicked", a string variant holding "", timestamp 0.
  ASSERT_GE(sd_bus_message_append(call, "isvu", std::int32_t{3}, "clicked", "s", "", 0u), 0);
  ASSERT_GE(sd_bus_send(panel.bus(), call, nullptr), 0);
  sd_bus_message_unref(call);
  ASSERT_GE(sd_bus_flush(panel.bus()), 0);

  const std::array<const Waitable*, 1> sources{tray.get()};
  const auto ready = wait_any(sources, std::chrono::duration_cast<std::chrono::microseconds>(sni_patience));
  ASSERT_TRUE(ready) << ready.error().render();
  EXPECT_EQ(*ready, (ReadySources{true}));
  // Position 3 is Open Studio, whose core id is 1.
  EXPECT_EQ(tray->take_events(), (std::vector<TrayEvent>{{TrayEvent::Kind::chosen, 1}}));
}

TEST_F(TrayOnSessionBus, BalloonsGoToTheNotificationServerWithTheirIcon) {
  // A notification server only, no watcher.
  SniDesktop desktop(false, true);
  const auto tray = open();
  ASSERT_TRUE(tray);
  // No watcher: the icon is refused, balloons are shown all the same.
  EXPECT_FALSE(tray->show(false, "Korrimand - no deck connected"));
  struct Case {
    BalloonIcon icon;
    std::string title;
    std::string text;
    std::string icon_name;
  };
  // The error text holds <, > and &, and the server receives it unchanged, since the expected text
  // is `c.text` itself.
  const Case cases[] = {
      {BalloonIcon::info, "Korrimand", "Already running", "dialog-information"},
      {BalloonIcon::warning, "Korrimand", "Deck firmware 0.1.0 is too old", "dialog-warning"},
      {BalloonIcon::error, "Firmware update failed", "writing page 3: the deck did not answer <ack> & gave up",
       "dialog-error"},
  };
  std::vector<SeenBalloon> expected;
  for (const auto& c : cases) {
    const auto shown = tray->balloon(c.title, c.text, c.icon);
    ASSERT_TRUE(shown) << shown.error().render();
    expected.push_back({"Korrimand", c.icon_name, c.title, c.text, -1});
  }
  EXPECT_EQ(desktop.balloons(), expected);
}

// No `SniDesktop` at all, so nothing owns the notification name and `balloon` fails naming it.
TEST_F(TrayOnSessionBus, ABalloonWithoutANotificationServerFails) {
  const auto tray = open();
  ASSERT_TRUE(tray);
  const auto shown = tray->balloon("Korrimand", "Already running", BalloonIcon::info);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().render(),
            "the balloon could not be shown: nothing on the session bus owns org.freedesktop.Notifications");
}

}  // namespace
}  // namespace korrimand::platform
