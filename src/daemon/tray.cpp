/*
 * Builds what the tray shows from the daemon state: a tooltip, a status line and a menu whose
 * labels follow the link, the shown profile, the firmware versions and the stored log-in command.
 * Menu choices mostly set fields in the state, such as sync and flash requests, the pin, a dropped
 * link or the quit flag, instead of doing the work here. Only Studio, the log and the log-in entry
 * act directly through the platform. Every handled choice ends by rebuilding the menu, so labels
 * and marks match the state the choice left behind.
 */
#include "daemon/tray.h"

#include "base/utf8_path.h"
#include "context/foreground.h"
#include "firmware/carried_firmware.h"
#include "handoff/handoff_message.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "platform/autostart.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/wording.h"

namespace korrimand::daemon {
namespace {

// Connection is checked first, so a shown profile is named only while a deck is connected; with no
// shown profile the line is plain "Connected".
std::string status_line(const DaemonState& state) {
  if (!connected(state)) return "No deck connected";
  const auto* profile = shown_profile(state);
  return profile ? fmt::format("Connected - profile: {}", profile->name) : std::string("Connected");
}

// The item is built disabled when the deck's firmware was never learned or this build carries
// none. Otherwise a connected deck already running the carried version gets "Reflash deck firmware
// (0.2.1)". Any other case, including a disconnected deck whose last known version matches, gets
// "Update deck firmware to 0.2.1".
platform::TrayMenuItem firmware_item(const DaemonState& state) {
  const auto carried = carried_firmware_version();
  if (!state.known_firmware || !carried) return {menu_id::firmware, "Update deck firmware", false};
  const bool current = connected(state) && *state.known_firmware == *carried;
  const auto text = current ? fmt::format("Reflash deck firmware ({})", format_version(*carried))
                            : fmt::format("Update deck firmware to {}", format_version(*carried));
  return {menu_id::firmware, text};
}

platform::TrayMenuItem separator() {
  platform::TrayMenuItem item;
  item.separator = true;
  return item;
}

// The mark is set only when the stored command is exactly this program's own.
bool autostart_marked() {
  const auto command = autostart_command();
  return command && platform::read_autostart() == *command;
}

// The mark read before the change decides the direction: a marked entry is removed, an unmarked
// one is written with the current command. Without the program's own path the change fails
// outright. A failure shows an error balloon and logs nothing.
void flip_autostart(DaemonState& state) {
  const auto command = autostart_command();
  const bool marked = autostart_marked();
  Status changed = !command ? Status(fail("the program's own path is unknown"))
                   : marked ? platform::remove_autostart()
                            : platform::write_autostart(*command);
  if (!changed) {
    balloon(state, platform::system_wording().autostart_failed, platform::BalloonIcon::error);
    return;
  }
  // The label's first letter is shifted from upper to lower case so it reads mid-sentence in the
  // log line, e.g. "start at log-in: on".
  std::string label(platform::autostart_label());
  label[0] = static_cast<char>(label[0] - 'A' + 'a');
  log_line(fmt::format("{}: {}", label, marked ? "off" : "on"));
}

// Starts this same executable detached with the single argument "studio"; when the executable path
// is unknown nothing is started, and the start's own result is discarded.
void start_studio() {
  const auto self = platform::executable_path();
  if (!self) return;
  const std::string argv[] = {utf8_of(*self), "studio"};
  (void)platform::start_detached(argv);
}

}  // namespace

// The panel id is shown as four upper-case hex digits; a link without a device counts as no deck.
std::string tray_tooltip(const DaemonState& state) {
  if (!connected(state) || !state.link->device) return "Korrimand - no deck connected";
  return fmt::format("Korrimand - panel 0x{:04X}", state.link->device->panel_id);
}

std::vector<platform::TrayMenuItem> tray_menu(const DaemonState& state, bool autostart_marked) {
  return {
      {menu_id::status, status_line(state), false},
      separator(),
      {menu_id::open_studio, "Open Studio"},
      {menu_id::sync_now, "Sync now"},
      {menu_id::reconnect, "Reconnect"},
      firmware_item(state),
      separator(),
      {menu_id::pin, "Pin auto-follow", true, state.pinned},
      {menu_id::autostart, std::string(platform::autostart_label()), true, autostart_marked},
      separator(),
      {menu_id::open_log, "Open log"},
      separator(),
      {menu_id::quit, "Quit"},
  };
}

// The path is wrapped in double quotes so a path with spaces stays one argument when the stored
// command is run.
std::optional<std::string> autostart_command() {
  const auto self = platform::executable_path();
  if (!self) return std::nullopt;
  return fmt::format("\"{}\" run", utf8_of(*self));
}

// A refusal is logged when an icon that was showing is lost, or on the first refusal; later
// refusals in a row stay silent. Success is logged only on the change from not added to added.
void update_tray_icon(DaemonState& state) {
  if (state.tray == nullptr) return;
  if (auto shown = state.tray->show(connected(state), tray_tooltip(state)); !shown) {
    if (state.tray_added || !state.tray_refusal_logged) {
      log_line("tray icon could not be registered with the notification area");
    }
    state.tray_added = false;
    state.tray_refusal_logged = true;
    return;
  }
  if (!state.tray_added) log_line(fmt::format("tray icon registered{}", platform::system_wording().tray_registered));
  state.tray_added = true;
}

void refresh_tray_menu(DaemonState& state) {
  if (state.tray == nullptr) return;
  state.tray->set_menu(tray_menu(state, autostart_marked()));
}

void balloon(DaemonState& state, std::string_view title, std::string_view text, platform::BalloonIcon icon) {
  if (state.tray != nullptr) (void)state.tray->balloon(title, text, icon);
}

// Ids are compared against menu_id; the status line (0) and any unknown id fall to default and
// change nothing, though the menu is still rebuilt below.
void act_on_menu_item(DaemonState& state, int id) {
  switch (id) {
    case menu_id::open_studio: start_studio(); break;
    case menu_id::sync_now: state.requests.sync = true; break;
    case menu_id::reconnect:
      log_line("reconnect requested");
      // No reconnect happens here: the link is dropped and the last attempt is dated ten seconds
      // back, for whatever opens links to pick up.
      state.link.reset();
      state.last_attempt = Clock::now() - std::chrono::seconds(10);
      break;
    case menu_id::pin:
      toggle_pin(state.pinned);
      break;
    case menu_id::autostart: flip_autostart(state); break;
    case menu_id::open_log: (void)platform::show_text_file(log_path()); break;
    case menu_id::quit: state.quit = true; break;
    case menu_id::firmware: {
      std::error_code ignored;
      // A leftover flash request file is removed before the flash request is raised; the error is
      // ignored, so a missing file is no failure.
      std::filesystem::remove(data_dir() / handoff::flash_request_file, ignored);
      state.requests.flash = true;
      break;
    }
    default: break;
  }
  refresh_tray_menu(state);
}

// The id the platform returns from the pop-up goes straight to act_on_menu_item, so a dismissed
// menu does nothing when it yields 0 or an unknown id.
void open_tray_menu(DaemonState& state) {
  if (state.tray == nullptr) return;
  act_on_menu_item(state, state.tray->pop_up_menu(tray_menu(state, autostart_marked())));
}

}  // namespace korrimand::daemon
