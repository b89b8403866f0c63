#include "platform/tray.h"

// The tray on a Linux desktop, spoken through sd-bus on the session bus:
// - an org.kde.StatusNotifierItem at /StatusNotifierItem under a name of its own, registered with
//   org.kde.StatusNotifierWatcher (the panel's host finds it through the watcher);
// - its menu as com.canonical.dbusmenu at /MenuBar, which the host reads and pops up itself;
// - balloons through org.freedesktop.Notifications.
// Everything runs on the daemon thread: the bus is served only inside the Tray's calls.

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/posix/bus_strings.h"
#include "platform/posix/os_error.h"
#include "platform/posix/wait_source.h"

namespace korrimand::platform {
namespace {

constexpr const char* kTrayItemPath = "/StatusNotifierItem";
constexpr const char* kTrayItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kTrayMenuPath = "/MenuBar";
constexpr const char* kTrayMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kTrayWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kTrayNotificationsName = "org.freedesktop.Notifications";

// Icons from the freedesktop naming scheme, which every desktop theme carries.
constexpr const char* kConnectedIconName = "input-tablet";
constexpr const char* kDisconnectedIconName = "network-offline";

// A panel or notification server that does not answer must not hold the daemon's loop for long.
constexpr std::uint64_t kTrayCallTimeoutUsec = 3'000'000;

// One property of a dbusmenu item: text, flag or number.
using TrayMenuValue = std::variant<std::string, bool, std::int32_t>;
struct TrayMenuProperty {
  std::string name;
  TrayMenuValue value;
};

// dbusmenu reads "_" as the mark of an access key; a literal one is written twice.
std::string dbusmenu_label(std::string_view text) {
  std::string label;
  for (const char c : text) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

std::vector<TrayMenuProperty> menu_item_properties(const TrayMenuItem& item) {
  if (item.separator) return {{"type", std::string("separator")}};
  std::vector<TrayMenuProperty> properties{{"label", dbusmenu_label(item.text)}, {"enabled", item.enabled}};
  // Only a checked item shows a mark, as the Windows menu does.
  if (item.checked) {
    properties.push_back({"toggle-type", std::string("checkmark")});
    properties.push_back({"toggle-state", std::int32_t{1}});
  }
  return properties;
}

bool tray_property_wanted(const std::vector<std::string>& names, const std::string& name) {
  if (names.empty()) return true;
  for (const auto& one : names) {
    if (one == name) return true;
  }
  return false;
}

// The bus's reason for a failed call, in words a log reader can act on.
Error tray_bus_error(const sd_bus_error& error, int code, const char* destination) {
  if (sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.ServiceUnknown") ||
      sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return make_error("nothing on the session bus owns {}", destination);
  }
  if (error.message != nullptr) return make_error("{}", error.message);
  return os_error(-code);
}

class PosixTray final : public Tray {
 public:
  PosixTray(sd_bus* bus, std::string service) : bus_(bus), service_(std::move(service)) {
    source_.fd = sd_bus_get_fd(bus_);
  }
  ~PosixTray() override { sd_bus_flush_close_unref(bus_); }
  PosixTray(const PosixTray&) = delete;
  PosixTray& operator=(const PosixTray&) = delete;

  // The first call over the bus: connecting is lazy, so a bus that is not there shows here.
  Status take_name() {
    if (const int r = sd_bus_request_name(bus_, service_.c_str(), 0); r < 0) return std::unexpected(os_error(-r));
    return {};
  }

  Status start() {
    if (const int r = sd_bus_add_object_vtable(bus_, nullptr, kTrayItemPath, kTrayItemInterface, item_vtable, this); r < 0) {
      return std::unexpected(wrap(os_error(-r), "exporting the tray icon"));
    }
    if (const int r = sd_bus_add_object_vtable(bus_, nullptr, kTrayMenuPath, kTrayMenuInterface, menu_vtable, this); r < 0) {
      return std::unexpected(wrap(os_error(-r), "exporting the tray menu"));
    }
    // A watcher that starts (or restarts with the panel) after us knows nothing of our icon.
    const int r = sd_bus_add_match(bus_, nullptr,
                                   "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                                   on_watcher_owner_changed, this);
    if (r < 0) return std::unexpected(wrap(os_error(-r), "watching for the notification area"));
    return {};
  }

  Status show(bool connected, std::string_view tooltip) override {
    const std::string icon = connected ? kConnectedIconName : kDisconnectedIconName;
    if (icon != icon_) {
      icon_ = icon;
      emit_item_signal("NewIcon");
    }
    if (tooltip != tooltip_) {
      tooltip_ = std::string(tooltip);
      emit_item_signal("NewToolTip");
    }
    shown_ = true;
    Status registered = registered_ ? Status{} : register_item();
    serve_pending();
    return registered;
  }

  void set_menu(const std::vector<TrayMenuItem>& items) override {
    if (items == items_) return;
    items_ = items;
    ++revision_;
    sd_bus_emit_signal(bus_, kTrayMenuPath, kTrayMenuInterface, "LayoutUpdated", "ui", revision_, std::int32_t{0});
    sd_bus_flush(bus_);
  }

  // The desktop pops the menu up itself from the layout it reads.
  int pop_up_menu(const std::vector<TrayMenuItem>&) override { return 0; }

  Status balloon(std::string_view title, std::string_view text, BalloonIcon icon) override {
    const char* icon_name = icon == BalloonIcon::error     ? "dialog-error"
                            : icon == BalloonIcon::warning ? "dialog-warning"
                                                           : "dialog-information";
    const std::string summary(title);
    const std::string body(text);
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, a C compound literal that C++ does not have
    sd_bus_message* reply = nullptr;
    // Notify(app, replaces id, icon, summary, body, actions, hints, expiry: -1 is the server's own)
    const int r = sd_bus_call_method(bus_, kTrayNotificationsName, "/org/freedesktop/Notifications", kTrayNotificationsName,
                                     "Notify", &error, &reply, "susssasa{sv}i", "Korrimand", 0u, icon_name,
                                     summary.c_str(), body.c_str(), 0, 0, std::int32_t{-1});
    Status shown;
    if (r < 0) shown = std::unexpected(wrap(tray_bus_error(error, r, kTrayNotificationsName), "the balloon could not be shown"));
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    serve_pending();
    return shown;
  }

  std::vector<TrayEvent> take_events() override {
    serve_pending();
    if (watcher_appeared_) {
      watcher_appeared_ = false;
      // Best effort: a refusal leaves the icon unregistered, and the daemon's next show() retries.
      if (shown_ && !registered_) (void)register_item();
      serve_pending();
    }
    return std::exchange(events_, {});
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  // Handles everything the bus has buffered, so the descriptor is the whole truth for the next
  // wait (a synchronous call reads other messages into the buffer while it waits for its reply).
  void serve_pending() {
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
    sd_bus_flush(bus_);
  }

  Status register_item() {
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, a C compound literal that C++ does not have
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, kTrayWatcherName, "/StatusNotifierWatcher", kTrayWatcherName,
                                           "RegisterStatusNotifierItem");
    if (r >= 0) r = sd_bus_message_append(call, "s", service_.c_str());
    if (r >= 0) r = sd_bus_call(bus_, call, kTrayCallTimeoutUsec, &error, &reply);
    Status registered;
    if (r < 0) {
      registered = std::unexpected(
          wrap(tray_bus_error(error, r, kTrayWatcherName), "tray icon could not be registered with the notification area"));
    } else {
      registered_ = true;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
    sd_bus_message_unref(reply);
    return registered;
  }

  void emit_item_signal(const char* member) {
    sd_bus_emit_signal(bus_, kTrayItemPath, kTrayItemInterface, member, "");
  }

  // dbusmenu ids: 0 is the root, item i (from 0) of the last set_menu is i + 1, whatever the
  // core's own ids are (the status line's is 0, and separators have none).
  const TrayMenuItem* item_at(std::int32_t id) const {
    if (id < 1 || static_cast<std::size_t>(id) > items_.size()) return nullptr;
    return &items_[static_cast<std::size_t>(id) - 1];
  }

  std::vector<TrayMenuProperty> properties_of(std::int32_t id) const {
    if (id == 0) return {{"children-display", std::string("submenu")}};
    return menu_item_properties(*item_at(id));
  }

  // (ia{sv}av): the item, its properties and, when asked, its children.
  int append_layout(sd_bus_message* reply, std::int32_t id, bool children, const std::vector<std::string>& names) const {
    int r = sd_bus_message_open_container(reply, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_append(reply, "i", id);
    if (r >= 0) r = append_properties(reply, properties_of(id), names);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "v");
    if (children) {
      for (std::int32_t child = 1; r >= 0 && child <= static_cast<std::int32_t>(items_.size()); ++child) {
        r = sd_bus_message_open_container(reply, 'v', "(ia{sv}av)");
        if (r >= 0) r = append_layout(reply, child, false, names);
        if (r >= 0) r = sd_bus_message_close_container(reply);
      }
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }

  static int append_value(sd_bus_message* reply, const TrayMenuValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return sd_bus_message_append(reply, "v", "s", text->c_str());
    if (const auto* flag = std::get_if<bool>(&value)) return sd_bus_message_append(reply, "v", "b", static_cast<int>(*flag));
    return sd_bus_message_append(reply, "v", "i", std::get<std::int32_t>(value));
  }

  static int append_properties(sd_bus_message* reply, const std::vector<TrayMenuProperty>& properties,
                               const std::vector<std::string>& names) {
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    for (const auto& property : properties) {
      if (r < 0) break;
      if (!tray_property_wanted(names, property.name)) continue;
      r = sd_bus_message_open_container(reply, 'e', "sv");
      if (r >= 0) r = sd_bus_message_append(reply, "s", property.name.c_str());
      if (r >= 0) r = append_value(reply, property.value);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }

  bool known(std::int32_t id) const { return id == 0 || item_at(id) != nullptr; }

  // --- org.kde.StatusNotifierItem ---

  static int get_text(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* self,
                      sd_bus_error*) {
    const auto& tray = *static_cast<PosixTray*>(self);
    const std::string_view name = property;
    const char* value = name == "Category" ? "ApplicationStatus"
                        : name == "Id"     ? "korrimand"
                        : name == "Title"  ? "Korrimand"
                        : name == "Status" ? "Active"
                        : name == "IconName" ? tray.icon_.c_str()
                                             : "";
    return sd_bus_message_append(reply, "s", value);
  }

  static int get_menu_path(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "o", kTrayMenuPath);
  }

  static int get_item_is_menu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                              sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 1);
  }

  // (sa(iiay)ss): icon name, pixmaps (none), title, description.
  static int get_tooltip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                         sd_bus_error*) {
    const auto& tray = *static_cast<PosixTray*>(self);
    int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    if (r >= 0) r = sd_bus_message_append(reply, "s", tray.icon_.c_str());
    if (r >= 0) r = sd_bus_message_append(reply, "a(iiay)", 0);
    if (r >= 0) r = sd_bus_message_append(reply, "ss", tray.tooltip_.c_str(), "");
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
  }

  // Activate, SecondaryActivate, ContextMenu, Scroll: the item is a menu, which the host shows itself.
  static int ignore_call(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
  }

  // --- com.canonical.dbusmenu ---

  static int get_menu_version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                              sd_bus_error*) {
    return sd_bus_message_append(reply, "u", 3u);
  }
  static int get_menu_text(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                           sd_bus_error*) {
    return sd_bus_message_append(reply, "s", std::string_view(property) == "TextDirection" ? "ltr" : "normal");
  }
  static int get_icon_theme_path(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                                 sd_bus_error*) {
    return sd_bus_message_append(reply, "as", 0);
  }

  // GetLayout(parent, depth, property names) -> (revision, layout)
  static int get_layout(sd_bus_message* call, void* self, sd_bus_error* error) {
    const auto& tray = *static_cast<PosixTray*>(self);
    std::int32_t parent = 0;
    std::int32_t depth = 0;
    std::vector<std::string> names;
    int r = sd_bus_message_read(call, "ii", &parent, &depth);
    if (r >= 0) r = read_bus_strings(call, names);
    if (r < 0) return r;
    if (!tray.known(parent)) return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", parent);
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = sd_bus_message_append(reply, "u", tray.revision_);
    if (r >= 0) r = tray.append_layout(reply, parent, parent == 0 && depth != 0, names);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }

  // GetGroupProperties(ids, property names) -> a(ia{sv}); no ids means every item.
  static int get_group_properties(sd_bus_message* call, void* self, sd_bus_error*) {
    const auto& tray = *static_cast<PosixTray*>(self);
    std::vector<std::int32_t> ids;
    const void* array = nullptr;
    std::size_t size = 0;
    int r = sd_bus_message_read_array(call, 'i', &array, &size);
    if (r < 0) return r;
    const auto* first = static_cast<const std::int32_t*>(array);
    ids.assign(first, first + size / sizeof(std::int32_t));
    std::vector<std::string> names;
    if (r = read_bus_strings(call, names); r < 0) return r;
    if (ids.empty()) {
      for (std::int32_t id = 1; id <= static_cast<std::int32_t>(tray.items_.size()); ++id) ids.push_back(id);
    }
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (const auto id : ids) {
      if (r < 0) break;
      if (!tray.known(id)) continue;
      r = sd_bus_message_open_container(reply, 'r', "ia{sv}");
      if (r >= 0) r = sd_bus_message_append(reply, "i", id);
      if (r >= 0) r = append_properties(reply, tray.properties_of(id), names);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }

  // GetProperty(id, name) -> v
  static int get_property(sd_bus_message* call, void* self, sd_bus_error* error) {
    const auto& tray = *static_cast<PosixTray*>(self);
    std::int32_t id = 0;
    const char* name = nullptr;
    if (const int r = sd_bus_message_read(call, "is", &id, &name); r < 0) return r;
    if (!tray.known(id)) return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", id);
    for (const auto& property : tray.properties_of(id)) {
      if (property.name != name) continue;
      sd_bus_message* reply = nullptr;
      int r = sd_bus_message_new_method_return(call, &reply);
      if (r >= 0) r = append_value(reply, property.value);
      if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
      sd_bus_message_unref(reply);
      return r;
    }
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s", id, name);
  }

  // What a click on item `id` means: a choice of an enabled, real item; anything else is nothing.
  bool take_click(std::int32_t id, std::string_view event) {
    const TrayMenuItem* item = item_at(id);
    if (item == nullptr) return false;
    if (event == "clicked" && item->enabled && !item->separator) {
      events_.push_back({TrayEvent::Kind::chosen, item->id});
    }
    return true;
  }

  // Event(id, event id, data, timestamp)
  static int on_event(sd_bus_message* call, void* self, sd_bus_error* error) {
    auto& tray = *static_cast<PosixTray*>(self);
    std::int32_t id = 0;
    const char* event = nullptr;
    if (const int r = sd_bus_message_read(call, "is", &id, &event); r < 0) return r;
    if (id != 0 && !tray.take_click(id, event)) {
      return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", id);
    }
    return sd_bus_reply_method_return(call, "");
  }

  // EventGroup(a(isvu)) -> the ids not known
  static int on_event_group(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& tray = *static_cast<PosixTray*>(self);
    std::vector<std::int32_t> unknown;
    int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
    while (r >= 0) {
      r = sd_bus_message_enter_container(call, 'r', "isvu");
      if (r <= 0) break;
      std::int32_t id = 0;
      const char* event = nullptr;
      r = sd_bus_message_read(call, "is", &id, &event);
      if (r >= 0) r = sd_bus_message_skip(call, "vu");
      if (r >= 0) r = sd_bus_message_exit_container(call);
      if (r >= 0 && id != 0 && !tray.take_click(id, event)) unknown.push_back(id);
    }
    if (r < 0) return r;
    return reply_ids(call, {}, unknown, "ai");
  }

  static int reply_ids(sd_bus_message* call, const std::vector<std::int32_t>& first,
                       const std::vector<std::int32_t>& second, std::string_view signature) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (signature == "aiai" && r >= 0) r = sd_bus_message_append_array(reply, 'i', first.data(), first.size() * 4);
    if (r >= 0) r = sd_bus_message_append_array(reply, 'i', second.data(), second.size() * 4);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }

  // AboutToShow(id) -> false: the layout is always current.
  static int about_to_show(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "b", 0);
  }

  // AboutToShowGroup(ids) -> (updates needed: none, ids not known)
  static int about_to_show_group(sd_bus_message* call, void* self, sd_bus_error*) {
    const auto& tray = *static_cast<PosixTray*>(self);
    const void* array = nullptr;
    std::size_t size = 0;
    if (const int r = sd_bus_message_read_array(call, 'i', &array, &size); r < 0) return r;
    const auto* ids = static_cast<const std::int32_t*>(array);
    std::vector<std::int32_t> unknown;
    for (std::size_t i = 0; i < size / sizeof(std::int32_t); ++i) {
      if (!tray.known(ids[i])) unknown.push_back(ids[i]);
    }
    return reply_ids(call, {}, unknown, "aiai");
  }

  // NameOwnerChanged(name, old owner, new owner) for the watcher's name.
  static int on_watcher_owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& tray = *static_cast<PosixTray*>(self);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &old_owner, &new_owner) < 0) return 0;
    // Whoever owned the name before, a new owner has not seen our registration.
    tray.registered_ = false;
    if (new_owner != nullptr && *new_owner != '\0') {
      tray.watcher_appeared_ = true;
      tray.events_.push_back({TrayEvent::Kind::area_restarted, 0});
    }
    return 0;
  }

  static const sd_bus_vtable item_vtable[];
  static const sd_bus_vtable menu_vtable[];

  sd_bus* bus_;
  std::string service_;
  WaitSource source_;
  std::string icon_ = kDisconnectedIconName;
  std::string tooltip_;
  std::vector<TrayMenuItem> items_;
  std::uint32_t revision_ = 0;
  bool shown_ = false;
  bool registered_ = false;
  bool watcher_appeared_ = false;
  std::vector<TrayEvent> events_;
};

const sd_bus_vtable PosixTray::item_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", get_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", get_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", get_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", get_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconName", "s", get_text, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", get_tooltip, 0, 0),
    SD_BUS_PROPERTY("Menu", "o", get_menu_path, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("ItemIsMenu", "b", get_item_is_menu, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Activate", "ii", "", ignore_call, 0),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ignore_call, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", ignore_call, 0),
    SD_BUS_METHOD("Scroll", "is", "", ignore_call, 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable PosixTray::menu_vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", get_menu_version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", get_menu_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", get_menu_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", get_icon_theme_path, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", get_layout, 0),
    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", get_group_properties, 0),
    SD_BUS_METHOD("GetProperty", "is", "v", get_property, 0),
    SD_BUS_METHOD("Event", "isvu", "", on_event, 0),
    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", on_event_group, 0),
    SD_BUS_METHOD("AboutToShow", "i", "b", about_to_show, 0),
    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", about_to_show_group, 0),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

// The name the item is registered under: one per tray, as hosts expect "-<pid>-<n>".
std::string tray_service_name() {
  static std::atomic<unsigned> next{1};
  return fmt::format("org.kde.StatusNotifierItem-{}-{}", getpid(), next++);
}

}  // namespace

Result<std::unique_ptr<Tray>> open_tray() {
  sd_bus* bus = nullptr;
  if (const int r = sd_bus_open_user(&bus); r < 0) {
    // sd-bus says "No medium found" when it has no address to try.
    const Error reason = r == -ENOMEDIUM ? make_error("neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set")
                                         : os_error(-r);
    return std::unexpected(wrap(reason, "cannot reach the session bus"));
  }
  auto tray = std::make_unique<PosixTray>(bus, tray_service_name());
  if (auto named = tray->take_name(); !named) return std::unexpected(wrap(named.error(), "cannot reach the session bus"));
  if (auto started = tray->start(); !started) return std::unexpected(started.error());
  return tray;
}

}  // namespace korrimand::platform
