// The tray on a private session bus, with the test playing the desktop: a StatusNotifierWatcher
// and a notification server on a thread of their own (the tray's calls to them block), and a
// panel on the test's thread that reads the icon and the menu and clicks, served in turn with the
// tray as the daemon's loop would.

#include "platform/tray.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/posix/wait_source.h"
#include "support/scoped_variable.h"
#include "support/scratch_dir.h"
#include "support/session_bus.h"

namespace korrimand::platform {
namespace {

using namespace std::chrono_literals;
using SniClock = std::chrono::steady_clock;

// Generous: only a broken tray waits this long.
constexpr auto kSniPatience = 10s;

struct SeenBalloon {
  std::string app;
  std::string icon;
  std::string summary;
  std::string body;
  std::int32_t expiry = 0;
  bool operator==(const SeenBalloon&) const = default;
};

// The desktop's services: the watcher, the notification server, or both, each owning its name on
// a connection served by a thread of its own.
class SniDesktop {
 public:
  SniDesktop(bool watcher, bool notifications) : watcher_(watcher), notifications_(notifications) {
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    std::promise<std::string> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { serve(ready); });
    const auto problem = started.get();
    EXPECT_EQ(problem, "");
  }
  ~SniDesktop() {
    const std::uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
  }
  SniDesktop(const SniDesktop&) = delete;
  SniDesktop& operator=(const SniDesktop&) = delete;

  std::vector<std::string> registered() const {
    std::lock_guard lock(mutex_);
    return registered_;
  }
  std::vector<SeenBalloon> balloons() const {
    std::lock_guard lock(mutex_);
    return balloons_;
  }
  // Waits until `count` items have registered; false when they never do.
  bool wait_for_registrations(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kSniPatience, [&] { return registered_.size() >= count; });
  }

 private:
  void serve(std::promise<std::string>& ready) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return ready.set_value("the desktop cannot reach the bus");
    if (watcher_ && (sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                              watcher_vtable, this) < 0 ||
                     sd_bus_request_name(bus, "org.kde.StatusNotifierWatcher", 0) < 0)) {
      return ready.set_value("the desktop cannot be the watcher");
    }
    if (notifications_ && (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                                    "org.freedesktop.Notifications", notifications_vtable, this) < 0 ||
                           sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0)) {
      return ready.set_value("the desktop cannot be the notification server");
    }
    ready.set_value("");
    for (;;) {
      while (sd_bus_process(bus, nullptr) > 0) {
      }
      sd_bus_flush(bus);
      pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stop_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      if (fds[1].revents != 0) break;
    }
    sd_bus_flush_close_unref(bus);
  }

  static int on_register(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& desktop = *static_cast<SniDesktop*>(self);
    const char* service = nullptr;
    if (const int r = sd_bus_message_read(call, "s", &service); r < 0) return r;
    {
      std::lock_guard lock(desktop.mutex_);
      desktop.registered_.emplace_back(service);
    }
    desktop.changed_.notify_all();
    return sd_bus_reply_method_return(call, "");
  }

  static int on_notify(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& desktop = *static_cast<SniDesktop*>(self);
    const char* app = nullptr;
    std::uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    std::int32_t expiry = 0;
    int r = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
    if (r >= 0) r = sd_bus_message_skip(call, "asa{sv}");
    if (r >= 0) r = sd_bus_message_read(call, "i", &expiry);
    if (r < 0) return r;
    std::lock_guard lock(desktop.mutex_);
    desktop.balloons_.push_back({app, icon, summary, body, expiry});
    return sd_bus_reply_method_return(call, "u", static_cast<std::uint32_t>(desktop.balloons_.size()));
  }

  static const sd_bus_vtable watcher_vtable[];
  static const sd_bus_vtable notifications_vtable[];

  bool watcher_;
  bool notifications_;
  int stop_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> registered_;
  std::vector<SeenBalloon> balloons_;
};

const sd_bus_vtable SniDesktop::watcher_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", on_register, 0),
    SD_BUS_VTABLE_END,
};
const sd_bus_vtable SniDesktop::notifications_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", on_notify, 0),
    SD_BUS_VTABLE_END,
};

// A property or menu value as text: strings quoted, flags and numbers bare.
std::string sni_read_variant(sd_bus_message* message) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(message, &type, &contents) < 0 || type != 'v') return "?";
  if (sd_bus_message_enter_container(message, 'v', contents) < 0) return "?";
  std::string text = "?";
  if (std::string_view(contents) == "s" || std::string_view(contents) == "o") {
    const char* value = nullptr;
    if (sd_bus_message_read_basic(message, contents[0], &value) >= 0) text = fmt::format("\"{}\"", value);
  } else if (std::string_view(contents) == "b") {
    int value = 0;
    if (sd_bus_message_read_basic(message, 'b', &value) >= 0) text = value ? "true" : "false";
  } else if (std::string_view(contents) == "i") {
    std::int32_t value = 0;
    if (sd_bus_message_read_basic(message, 'i', &value) >= 0) text = std::to_string(value);
  } else if (std::string_view(contents) == "(sa(iiay)ss)") {
    const char* icon = nullptr;
    const char* title = nullptr;
    const char* description = nullptr;
    sd_bus_message_enter_container(message, 'r', "sa(iiay)ss");
    sd_bus_message_read(message, "s", &icon);
    sd_bus_message_skip(message, "a(iiay)");
    sd_bus_message_read(message, "ss", &title, &description);
    sd_bus_message_exit_container(message);
    text = fmt::format("icon \"{}\" title \"{}\" description \"{}\"", icon, title, description);
  } else {
    sd_bus_message_skip(message, contents);
  }
  sd_bus_message_exit_container(message);
  return text;
}

// One dbusmenu item (ia{sv}av) as "id key=value, ...", its children after it.
void sni_read_layout(sd_bus_message* message, std::vector<std::string>& lines) {
  sd_bus_message_enter_container(message, 'r', "ia{sv}av");
  std::int32_t id = -1;
  sd_bus_message_read(message, "i", &id);
  std::map<std::string, std::string> properties;
  sd_bus_message_enter_container(message, 'a', "{sv}");
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(message, "s", &key);
    properties[key] = sni_read_variant(message);
    sd_bus_message_exit_container(message);
  }
  sd_bus_message_exit_container(message);
  std::string line = std::to_string(id);
  for (const auto& [key, value] : properties) line += fmt::format("{}{}={}", line.find('=') == std::string::npos ? " " : ", ", key, value);
  lines.push_back(line);
  sd_bus_message_enter_container(message, 'a', "v");
  while (sd_bus_message_enter_container(message, 'v', "(ia{sv}av)") > 0) {
    sni_read_layout(message, lines);
    sd_bus_message_exit_container(message);
  }
  sd_bus_message_exit_container(message);
  sd_bus_message_exit_container(message);
}

// The panel: its own connection on the test's thread. Its calls are asynchronous, and while one
// waits for its answer the tray is served as the daemon's loop would serve it.
class SniPanel {
 public:
  SniPanel(Tray& tray, std::string service) : tray_(tray), service_(std::move(service)) {
    EXPECT_GE(sd_bus_open_user(&bus_), 0);
    EXPECT_GE(sd_bus_match_signal(bus_, nullptr, nullptr, nullptr, nullptr, nullptr, on_signal, this), 0);
  }
  ~SniPanel() { sd_bus_flush_close_unref(bus_); }
  SniPanel(const SniPanel&) = delete;
  SniPanel& operator=(const SniPanel&) = delete;

  struct Reply {
    sd_bus_message* message = nullptr;
    std::string error;
    bool done = false;
    ~Reply() { sd_bus_message_unref(message); }
  };

  // Calls the tray and serves both sides until the answer comes; `append` adds the arguments.
  void call(Reply& reply, const char* path, const char* interface, const char* member,
            const std::function<void(sd_bus_message*)>& append = {}) {
    sd_bus_message* message = nullptr;
    ASSERT_GE(sd_bus_message_new_method_call(bus_, &message, service_.c_str(), path, interface, member), 0);
    if (append) append(message);
    ASSERT_GE(sd_bus_call_async(bus_, nullptr, message, on_reply, &reply, 0), 0);
    sd_bus_message_unref(message);
    ASSERT_TRUE(serve_until([&] { return reply.done; })) << member << " got no answer";
  }

  std::string property(const char* name) {
    Reply reply;
    call(reply, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "ss", "org.kde.StatusNotifierItem", name); });
    if (!reply.error.empty()) return "error: " + reply.error;
    return sni_read_variant(reply.message);
  }

  // The menu as the panel shows it: the revision, then one line a node.
  std::vector<std::string> layout(std::int32_t parent = 0, std::vector<const char*> names = {}) {
    Reply reply;
    call(reply, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", [&](sd_bus_message* m) {
      sd_bus_message_append(m, "ii", parent, std::int32_t{-1});
      names.push_back(nullptr);
      sd_bus_message_append_strv(m, const_cast<char**>(names.data()));
    });
    if (!reply.error.empty()) return {"error: " + reply.error};
    std::uint32_t revision = 0;
    sd_bus_message_read(reply.message, "u", &revision);
    std::vector<std::string> lines{fmt::format("revision {}", revision)};
    sni_read_layout(reply.message, lines);
    return lines;
  }

  // Event(id, "clicked"...) as a panel sends it; the error text when the tray refuses it.
  std::string click(std::int32_t id, const char* event = "clicked") {
    Reply reply;
    call(reply, "/MenuBar", "com.canonical.dbusmenu", "Event",
         [&](sd_bus_message* m) { sd_bus_message_append(m, "isvu", id, event, "s", "", 0u); });
    return reply.error;
  }

  // Serves tray and panel until `done`; false when it never is.
  bool serve_until(const std::function<bool()>& done) {
    const auto deadline = SniClock::now() + kSniPatience;
    for (;;) {
      serve_once();
      if (done()) return true;
      if (SniClock::now() > deadline) return false;
      pollfd fds[2] = {{tray_.wait_source().fd, POLLIN, 0},
                       {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}};
      ::poll(fds, 2, 100);
    }
  }

  void serve_once() {
    for (auto& event : tray_.take_events()) events.push_back(event);
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
  }

  sd_bus* bus() const { return bus_; }

  std::vector<TrayEvent> events;  ///< what the tray reported while served
  std::vector<std::string> signals;  ///< "member" or "member revision" of what the tray sent

 private:
  static int on_reply(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& reply = *static_cast<Reply*>(self);
    reply.done = true;
    if (sd_bus_message_is_method_error(message, nullptr)) {
      reply.error = sd_bus_message_get_error(message)->message;
    } else {
      reply.message = sd_bus_message_ref(message);
    }
    return 0;
  }

  static int on_signal(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& panel = *static_cast<SniPanel*>(self);
    const std::string_view interface = sd_bus_message_get_interface(message);
    if (interface != "org.kde.StatusNotifierItem" && interface != "com.canonical.dbusmenu") return 0;
    std::string seen = sd_bus_message_get_member(message);
    std::uint32_t revision = 0;
    std::int32_t parent = 0;
    if (seen == "LayoutUpdated" && sd_bus_message_read(message, "ui", &revision, &parent) >= 0) {
      seen += fmt::format(" {} {}", revision, parent);
    }
    panel.signals.push_back(seen);
    return 0;
  }

  Tray& tray_;
  std::string service_;
  sd_bus* bus_ = nullptr;
};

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

std::vector<std::string> sni_with_revision(std::uint32_t revision, std::vector<std::string> lines) {
  lines.insert(lines.begin(), fmt::format("revision {}", revision));
  return lines;
}

class TrayOnSessionBus : public testing::Test {
 protected:
  std::unique_ptr<Tray> open() {
    auto tray = open_tray();
    EXPECT_TRUE(tray) << tray.error().render();
    return tray ? std::move(*tray) : nullptr;
  }

  test::PrivateSessionBus bus;
};

TEST(TrayWithoutBus, OpeningFailsWithTheReason) {
  test::ScratchDir nothing;
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> runtime_dir;
    std::string message;
  };
  const Case cases[] = {
      {"unix:path=" + (nothing.path() / "bus").string(), std::nullopt,
       "cannot reach the session bus: No such file or directory"},
      {std::nullopt, nothing.path().string(), "cannot reach the session bus: No such file or directory"},
      {std::nullopt, std::nullopt, "cannot reach the session bus: neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set"},
  };
  for (const auto& c : cases) {
    test::ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
    test::ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime_dir);
    const auto tray = open_tray();
    ASSERT_FALSE(tray);
    EXPECT_EQ(tray.error().render(), c.message) << c.address.value_or("(no address)");
  }
}

TEST_F(TrayOnSessionBus, ShownIconRegistersOnceAndThePanelReadsIt) {
  SniDesktop desktop(true, true);
  const auto tray = open();
  ASSERT_TRUE(tray);
  const auto shown = tray->show(false, "Korrimand - no deck connected");
  ASSERT_TRUE(shown) << shown.error().render();
  ASSERT_EQ(desktop.registered().size(), 1u);
  EXPECT_TRUE(desktop.registered()[0].starts_with("org.kde.StatusNotifierItem-")) << desktop.registered()[0];

  SniPanel panel(*tray, desktop.registered()[0]);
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

  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  ASSERT_TRUE(panel.serve_until([&] { return panel.signals.size() >= 2; }));
  EXPECT_EQ(panel.signals, (std::vector<std::string>{"NewIcon", "NewToolTip"}));
  EXPECT_EQ(panel.property("IconName"), "\"input-tablet\"");
  EXPECT_EQ(panel.property("ToolTip"), "icon \"input-tablet\" title \"Korrimand - panel 0x1A2B\" description \"\"");

  // The same state again changes nothing the panel must re-read, and registers nothing new.
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x0001"));
  ASSERT_TRUE(panel.serve_until([&] { return panel.signals.size() >= 3; }));
  EXPECT_EQ(panel.signals, (std::vector<std::string>{"NewIcon", "NewToolTip", "NewToolTip"}));
  EXPECT_EQ(desktop.registered().size(), 1u);
  EXPECT_TRUE(panel.events.empty());
}

TEST_F(TrayOnSessionBus, WithoutAWatcherTheIconIsRefusedAndAWatcherThatComesLaterGetsIt) {
  const auto tray = open();
  ASSERT_TRUE(tray);
  const auto shown = tray->show(false, "Korrimand - no deck connected");
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().render(),
            "tray icon could not be registered with the notification area: "
            "nothing on the session bus owns org.kde.StatusNotifierWatcher");
  EXPECT_TRUE(tray->take_events().empty());

  SniDesktop desktop(true, false);
  SniPanel panel(*tray, "");
  ASSERT_TRUE(panel.serve_until([&] { return !panel.events.empty(); }));
  EXPECT_EQ(panel.events, (std::vector<TrayEvent>{{TrayEvent::Kind::area_restarted, 0}}));
  ASSERT_TRUE(desktop.wait_for_registrations(1));
  EXPECT_TRUE(desktop.registered()[0].starts_with("org.kde.StatusNotifierItem-"));
  // Registered now: showing again does not register twice.
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  EXPECT_EQ(desktop.registered().size(), 1u);
}

TEST_F(TrayOnSessionBus, AWatcherThatRestartsIsToldAgain) {
  auto first = std::make_unique<SniDesktop>(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  first.reset();
  SniDesktop second(true, false);
  SniPanel panel(*tray, "");
  ASSERT_TRUE(panel.serve_until([&] { return second.registered().size() == 1; }));
  EXPECT_EQ(panel.events, (std::vector<TrayEvent>{{TrayEvent::Kind::area_restarted, 0}}));
}

TEST_F(TrayOnSessionBus, ThePanelReadsTheMenuOfTheLastSetMenu) {
  SniDesktop desktop(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(true, "Korrimand - panel 0x1A2B"));
  tray->set_menu(sni_connected_menu);
  SniPanel panel(*tray, desktop.registered().at(0));

  EXPECT_EQ(panel.layout(), sni_with_revision(1, sni_connected_layout));
  EXPECT_EQ(panel.layout(0, {"label"}),
            (std::vector<std::string>{"revision 1", "0", "1 label=\"Connected - profile: my__work\"", "2", "3 label=\"Open Studio\"",
                                      "4 label=\"Sync now\"", "5 label=\"Reconnect\"",
                                      "6 label=\"Reflash deck firmware (0.2.1)\"", "7", "8 label=\"Pin auto-follow\"",
                                      "9 label=\"Start at log-in\"", "10", "11 label=\"Open log\"", "12",
                                      "13 label=\"Quit\""}));
  EXPECT_EQ(panel.layout(8), (std::vector<std::string>{"revision 1", sni_connected_layout[8]}));
  EXPECT_EQ(panel.layout(14), (std::vector<std::string>{"error: no menu item 14"}));

  SniPanel::Reply shown;
  panel.call(shown, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow",
             [](sd_bus_message* m) { sd_bus_message_append(m, "i", std::int32_t{0}); });
  int needs_update = -1;
  ASSERT_GE(sd_bus_message_read(shown.message, "b", &needs_update), 0);
  EXPECT_EQ(needs_update, 0);

  SniPanel::Reply group;
  panel.call(group, "/MenuBar", "com.canonical.dbusmenu", "GetGroupProperties", [](sd_bus_message* m) {
    const std::int32_t ids[] = {2, 8, 99};
    sd_bus_message_append_array(m, 'i', ids, sizeof ids);
    sd_bus_message_append(m, "as", 0);
  });
  std::vector<std::string> lines;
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
    SniPanel panel(*tray, desktop.registered().at(0));
    EXPECT_EQ(panel.click(c.menu_id, c.event), c.error) << c.menu_id << " " << c.event;
    panel.serve_once();
    EXPECT_EQ(panel.events, c.events) << c.menu_id << " " << c.event;
  }
}

TEST_F(TrayOnSessionBus, AChangedMenuTellsThePanelOnce) {
  SniDesktop desktop(true, false);
  const auto tray = open();
  ASSERT_TRUE(tray);
  ASSERT_TRUE(tray->show(false, "Korrimand - no deck connected"));
  SniPanel panel(*tray, desktop.registered().at(0));
  tray->set_menu(sni_connected_menu);
  tray->set_menu(sni_connected_menu);
  auto changed = sni_connected_menu;
  changed[0].text = "No deck connected";
  tray->set_menu(changed);
  ASSERT_TRUE(panel.serve_until([&] { return panel.signals.size() >= 2; }));
  EXPECT_EQ(panel.signals, (std::vector<std::string>{"LayoutUpdated 1 0", "LayoutUpdated 2 0"}));
  auto layout = sni_with_revision(2, sni_connected_layout);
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
  SniPanel panel(*tray, desktop.registered().at(0));
  sd_bus_message* call = nullptr;
  ASSERT_GE(sd_bus_message_new_method_call(panel.bus(), &call, desktop.registered()[0].c_str(), "/MenuBar",
                                           "com.canonical.dbusmenu", "Event"),
            0);
  ASSERT_GE(sd_bus_message_append(call, "isvu", std::int32_t{3}, "clicked", "s", "", 0u), 0);
  ASSERT_GE(sd_bus_send(panel.bus(), call, nullptr), 0);
  sd_bus_message_unref(call);
  ASSERT_GE(sd_bus_flush(panel.bus()), 0);

  const std::array<const Waitable*, 1> sources{tray.get()};
  const auto ready = wait_any(sources, std::chrono::duration_cast<std::chrono::microseconds>(kSniPatience));
  ASSERT_TRUE(ready) << ready.error().render();
  EXPECT_EQ(*ready, (ReadySources{true}));
  EXPECT_EQ(tray->take_events(), (std::vector<TrayEvent>{{TrayEvent::Kind::chosen, 1}}));
}

TEST_F(TrayOnSessionBus, BalloonsGoToTheNotificationServerWithTheirIcon) {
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
