#pragma once
// The Linux desktop's side of the tray, played by tests on a private session bus (session_bus.h):
// a StatusNotifierWatcher and a notification server on a thread of their own (the tray's calls to
// them block), and a panel on the test's thread that reads the icon and the menu and clicks. The
// panel talks to a tray in this process (which it serves while it waits, as the daemon's loop
// would) or to one in another process, such as a running daemon.

#include <systemd/sd-bus.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.h"
#include "support/bus_service_posix.h"

namespace korrimand::test {

/// How long the panel and the desktop wait for the tray. Generous: only a broken tray, or a daemon
/// held by a sync, waits this long.
inline constexpr std::chrono::seconds sni_patience{30};

/// A notification as the server was sent it.
struct SeenBalloon {
  std::string app;
  std::string icon;
  std::string summary;
  std::string body;
  std::int32_t expiry = 0;
  bool operator==(const SeenBalloon&) const = default;
};

/// The desktop's services: the watcher, the notification server, or both, each owning its name on a
/// connection served by a thread of its own. Thread-safe.
class SniDesktop {
 public:
  SniDesktop(bool watcher, bool notifications);
  ~SniDesktop();
  SniDesktop(const SniDesktop&) = delete;
  SniDesktop& operator=(const SniDesktop&) = delete;

  /// The item names registered with the watcher, in order.
  [[nodiscard]] std::vector<std::string> registered() const;
  /// The balloons shown, in order.
  [[nodiscard]] std::vector<SeenBalloon> balloons() const;
  /// How many balloons had this title (summary).
  [[nodiscard]] std::size_t balloons_titled(std::string_view summary) const;
  /// Waits until `count` items have registered; false when they never do.
  [[nodiscard]] bool wait_for_registrations(std::size_t count) const;
  /// Waits until `done` holds for the balloons shown; false when it never does within `limit`.
  [[nodiscard]] bool wait_for_balloons(const std::function<bool(const std::vector<SeenBalloon>&)>& done,
                                       std::chrono::milliseconds limit = sni_patience) const;
  /// Waits until `count` balloons with this title have been shown.
  [[nodiscard]] bool wait_for_balloons_titled(std::string_view summary, std::size_t count = 1,
                                              std::chrono::milliseconds limit = sni_patience) const;

 private:
  std::string set_up(sd_bus* bus);
  static int on_register(sd_bus_message* call, void* self, sd_bus_error*);
  static int on_notify(sd_bus_message* call, void* self, sd_bus_error*);
  static const sd_bus_vtable watcher_vtable[];
  static const sd_bus_vtable notifications_vtable[];

  bool watcher_;
  bool notifications_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> registered_;
  std::vector<SeenBalloon> balloons_;
  std::optional<BusServiceThread> service_;  ///< last: it stops serving before the rest goes
};

/// A property or menu value as text: strings quoted, flags and numbers bare, a tooltip in words.
std::string sni_read_variant(sd_bus_message* message);

/// One dbusmenu item (ia{sv}av) as "id key=value, ...", its children after it.
void sni_read_layout(sd_bus_message* message, std::vector<std::string>& lines);

/// The panel: its own connection on the test's thread. Its calls are asynchronous; while one waits
/// for its answer, a tray of this process (when given) is served as the daemon's loop would serve it.
class SniPanel {
 public:
  /// A panel for the item `service`; `tray` is the item's tray when it lives in this process.
  explicit SniPanel(std::string service, platform::Tray* tray = nullptr);
  ~SniPanel();
  SniPanel(const SniPanel&) = delete;
  SniPanel& operator=(const SniPanel&) = delete;

  struct Reply {
    sd_bus_message* message = nullptr;
    std::string error;
    bool done = false;
    ~Reply() { sd_bus_message_unref(message); }
  };

  /// Calls the item and serves until the answer comes; `append` adds the arguments.
  void call(Reply& reply, const char* path, const char* interface, const char* member,
            const std::function<void(sd_bus_message*)>& append = {});

  /// A property of the StatusNotifierItem as text, or "error: ..." when the call failed.
  [[nodiscard]] std::string property(const char* name);

  /// The menu as the panel shows it: the revision, then one line a node.
  [[nodiscard]] std::vector<std::string> layout(std::int32_t parent = 0, std::vector<const char*> names = {});

  /// Event(id, "clicked"...) as a panel sends it; the error text when the tray refuses it.
  std::string click(std::int32_t id, const char* event = "clicked");

  /// Serves (tray and) panel until `done`; false when it never is.
  bool serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit = sni_patience);
  void serve_once();

  [[nodiscard]] sd_bus* bus() const { return bus_; }

  std::vector<platform::TrayEvent> events;  ///< what the tray of this process reported while served
  std::vector<std::string> signals;         ///< "member" or "member revision parent" of what the item sent

 private:
  static int on_reply(sd_bus_message* message, void* self, sd_bus_error*);
  static int on_signal(sd_bus_message* message, void* self, sd_bus_error*);

  platform::Tray* tray_;
  std::string service_;
  sd_bus* bus_ = nullptr;
};

}  // namespace korrimand::test
