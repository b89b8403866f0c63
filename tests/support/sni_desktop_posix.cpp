/*
 * Plays both sides of a desktop tray over D-Bus for tests. SniDesktop acts as the status notifier
 * watcher and the notification server, recording each registered service and each balloon under a
 * mutex and waking waiters through a condition variable. SniPanel queries an item's properties and
 * menu the way a panel would, and keeps the signals it sees. Its calls are asynchronous and
 * complete by pumping the bus and the tray's events in serve_until, until the reply arrives or
 * time runs out.
 */
#include "support/sni_desktop_posix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <fmt/format.h>

#include "platform/posix/wait_source.h"

namespace korrimand::test {

using SniClock = std::chrono::steady_clock;

// service_ receives set_up as the callback that prepares the bus it gets.
SniDesktop::SniDesktop(bool watcher, bool notifications) : watcher_(watcher), notifications_(notifications) {
  service_.emplace([this](sd_bus* bus) { return set_up(bus); });
}

SniDesktop::~SniDesktop() = default;

// Returns a copy under the lock, so callers never read while a bus handler is appending.
std::vector<std::string> SniDesktop::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

std::vector<SeenBalloon> SniDesktop::balloons() const {
  std::lock_guard lock(mutex_);
  return balloons_;
}

std::size_t SniDesktop::balloons_titled(std::string_view summary) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(balloons_.begin(), balloons_.end(), [&](const SeenBalloon& b) { return b.summary == summary; }));
}

// The predicate is checked under the lock before any waiting, so registrations that arrived
// earlier are counted too; gives false after sni_patience.
bool SniDesktop::wait_for_registrations(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, sni_patience, [&] { return registered_.size() >= count; });
}

bool SniDesktop::wait_for_balloons(const std::function<bool(const std::vector<SeenBalloon>&)>& done,
                                   std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return done(balloons_); });
}

// For example, a count of 2 is met once two balloons with this summary have arrived, whatever else
// has come.
bool SniDesktop::wait_for_balloons_titled(std::string_view summary, std::size_t count,
                                          std::chrono::milliseconds limit) const {
  return wait_for_balloons(
      [&](const std::vector<SeenBalloon>& seen) {
        return static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(), [&](const SeenBalloon& b) {
                 return b.summary == summary;
               })) >= count;
      },
      limit);
}

std::string SniDesktop::set_up(sd_bus* bus) {
  // Each role exports its object with its vtable and then asks for the well-known name. `this` is
  // passed as userdata so the static handlers can find the desktop. An empty result means both
  // roles are in place.
  if (watcher_ && (sd_bus_add_object_vtable(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                            watcher_vtable, this) < 0 ||
                   sd_bus_request_name(bus, "org.kde.StatusNotifierWatcher", 0) < 0)) {
    return "the desktop cannot be the watcher";
  }
  if (notifications_ && (sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                                  "org.freedesktop.Notifications", notifications_vtable, this) < 0 ||
                         sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0)) {
    return "the desktop cannot be the notification server";
  }
  return "";
}

// Reads the service name, appends it under the lock, notifies after releasing the lock, and
// replies with an empty body. A failed read returns the negative code, which sd-bus turns into an
// error reply.
int SniDesktop::on_register(sd_bus_message* call, void* self, sd_bus_error*) {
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

int SniDesktop::on_notify(sd_bus_message* call, void* self, sd_bus_error*) {
  auto& desktop = *static_cast<SniDesktop*>(self);
  const char* app = nullptr;
  std::uint32_t replaces = 0;
  const char* icon = nullptr;
  const char* summary = nullptr;
  const char* body = nullptr;
  std::int32_t expiry = 0;
  // The arguments come in order: app, replaced id, icon, summary and body; actions and hints are
  // skipped before the expiry is read.
  int r = sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body);
  if (r >= 0) r = sd_bus_message_skip(call, "asa{sv}");
  if (r >= 0) r = sd_bus_message_read(call, "i", &expiry);
  if (r < 0) return r;
  std::uint32_t id = 0;
  {
    std::lock_guard lock(desktop.mutex_);
    desktop.balloons_.push_back({app, icon, summary, body, expiry});
    // The id handed back is the balloon's 1-based position, so the first balloon gets 1.
    id = static_cast<std::uint32_t>(desktop.balloons_.size());
  }
  desktop.changed_.notify_all();
  return sd_bus_reply_method_return(call, "u", id);
}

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

// Renders one variant as text for comparison. Strings and object paths are quoted, booleans become
// true or false, and ints become numbers. The tooltip struct becomes icon, title and description,
// with its pixmaps skipped. Any other type is skipped and shows as "?", and so does a next item
// that is not a variant.
std::string sni_read_variant(sd_bus_message* message) {
  char type = 0;
  const char* contents = nullptr;
  if (sd_bus_message_peek_type(message, &type, &contents) < 0 || type != 'v') return "?";
  if (sd_bus_message_enter_container(message, 'v', contents) < 0) return "?";
  std::string text = "?";
  // contents[0] is 's' or 'o', so the read uses the matching type.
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
    // Skipping keeps the message positioned at the next item.
    sd_bus_message_skip(message, contents);
  }
  sd_bus_message_exit_container(message);
  return text;
}

// Turns one dbusmenu node (id, properties, children) into a line and recurses into each child, so
// lines come depth-first with each parent before its children.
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
  // The map sorts properties by key. The first follows the id after a space and later ones follow
  // ", ", giving for example 3 label="Quit", visible=true.
  for (const auto& [key, value] : properties) {
    line += fmt::format("{}{}={}", line.find('=') == std::string::npos ? " " : ", ", key, value);
  }
  lines.push_back(line);
  sd_bus_message_enter_container(message, 'a', "v");
  // Each child is a variant holding a node of the same shape.
  while (sd_bus_message_enter_container(message, 'v', "(ia{sv}av)") > 0) {
    sni_read_layout(message, lines);
    sd_bus_message_exit_container(message);
  }
  sd_bus_message_exit_container(message);
  // This second exit leaves the struct entered at the start of the node.
  sd_bus_message_exit_container(message);
}

SniPanel::SniPanel(std::string service, platform::Tray* tray) : tray_(tray), service_(std::move(service)) {
  // The match with every field null receives all signals; on_signal does the filtering.
  EXPECT_GE(sd_bus_open_user(&bus_), 0);
  EXPECT_GE(sd_bus_match_signal(bus_, nullptr, nullptr, nullptr, nullptr, nullptr, on_signal, this), 0);
}

SniPanel::~SniPanel() { sd_bus_flush_close_unref(bus_); }

// Sends the call asynchronously, then pumps the bus until on_reply marks the reply done, so calls
// the item makes back in the meantime are also served. serve_until's default time limit applies.
void SniPanel::call(Reply& reply, const char* path, const char* interface, const char* member,
                    const std::function<void(sd_bus_message*)>& append) {
  sd_bus_message* message = nullptr;
  ASSERT_GE(sd_bus_message_new_method_call(bus_, &message, service_.c_str(), path, interface, member), 0);
  if (append) append(message);
  sd_bus_slot* slot = nullptr;
  ASSERT_GE(sd_bus_call_async(bus_, &slot, message, on_reply, &reply, 0), 0);
  sd_bus_message_unref(message);
  const bool answered = serve_until([&] { return reply.done; });
  sd_bus_slot_unref(slot);  // a late answer must not reach a reply that is gone
  // A failed ASSERT returns only from call. A reply left without a message then makes property and
  // layout return "error: no answer".
  ASSERT_TRUE(answered) << member << " got no answer";
}

std::string SniPanel::property(const char* name) {
  Reply reply;
  call(reply, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
       [&](sd_bus_message* m) { sd_bus_message_append(m, "ss", "org.kde.StatusNotifierItem", name); });
  if (!reply.error.empty()) return "error: " + reply.error;
  if (reply.message == nullptr) return "error: no answer";
  return sni_read_variant(reply.message);
}

std::vector<std::string> SniPanel::layout(std::int32_t parent, std::vector<const char*> names) {
  Reply reply;
  call(reply, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", [&](sd_bus_message* m) {
    // A depth of -1 asks for the whole subtree below parent.
    sd_bus_message_append(m, "ii", parent, std::int32_t{-1});
    // The names are null-terminated for sd_bus_message_append_strv.
    names.push_back(nullptr);
    sd_bus_message_append_strv(m, const_cast<char**>(names.data()));
  });
  if (!reply.error.empty()) return {"error: " + reply.error};
  if (reply.message == nullptr) return {"error: no answer"};
  std::uint32_t revision = 0;
  // The reply holds the revision first, then the root node.
  sd_bus_message_read(reply.message, "u", &revision);
  std::vector<std::string> lines{fmt::format("revision {}", revision)};
  sni_read_layout(reply.message, lines);
  return lines;
}

std::string SniPanel::click(std::int32_t id, const char* event) {
  Reply reply;
  // The arguments are the id, the event name, a variant holding an empty string as data, and 0 as
  // the time stamp.
  call(reply, "/MenuBar", "com.canonical.dbusmenu", "Event",
       [&](sd_bus_message* m) { sd_bus_message_append(m, "isvu", id, event, "s", "", 0u); });
  // Gives "no answer" when time ran out, otherwise the error text, which is empty on success.
  if (!reply.done) return "no answer";
  return reply.error;
}

// Checks `done` after every pump, so an answer that is already present needs no wait. Between
// pumps it polls the bus fd for the events sd-bus wants and the tray's wait source for up to 100
// ms, so the deadline is noticed within about that long. Without a tray the fd is -1, which poll
// ignores.
bool SniPanel::serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = SniClock::now() + limit;
  for (;;) {
    serve_once();
    if (done()) return true;
    // `done` gets one last look before time is declared out.
    if (SniClock::now() > deadline) return false;
    pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                     {tray_ != nullptr ? tray_->wait_source().fd : -1, POLLIN, 0}};
    ::poll(fds, 2, 100);
  }
}

void SniPanel::serve_once() {
  if (tray_ != nullptr) {
    for (auto& event : tray_->take_events()) events.push_back(event);
  }
  // sd_bus_process returns a positive value while it did work, so the loop drains everything
  // queued.
  while (sd_bus_process(bus_, nullptr) > 0) {
  }
}

int SniPanel::on_reply(sd_bus_message* message, void* self, sd_bus_error*) {
  auto& reply = *static_cast<Reply*>(self);
  reply.done = true;
  if (sd_bus_message_is_method_error(message, nullptr)) {
    // Errors keep only their message; successful replies take a reference so they outlive this
    // callback.
    reply.error = sd_bus_message_get_error(message)->message;
  } else {
    reply.message = sd_bus_message_ref(message);
  }
  return 0;
}

int SniPanel::on_signal(sd_bus_message* message, void* self, sd_bus_error*) {
  auto& panel = *static_cast<SniPanel*>(self);
  const char* interface_name = sd_bus_message_get_interface(message);
  const std::string_view interface = interface_name != nullptr ? interface_name : "";
  // Signals from other interfaces, such as the bus's own, are ignored.
  if (interface != "org.kde.StatusNotifierItem" && interface != "com.canonical.dbusmenu") return 0;
  std::string seen = sd_bus_message_get_member(message);
  std::uint32_t revision = 0;
  std::int32_t parent = 0;
  // LayoutUpdated carries its revision and parent, which are appended to the name, as in
  // "LayoutUpdated 4 0".
  if (seen == "LayoutUpdated" && sd_bus_message_read(message, "ui", &revision, &parent) >= 0) {
    seen += fmt::format(" {} {}", revision, parent);
  }
  panel.signals.push_back(seen);
  return 0;
}

}  // namespace korrimand::test
