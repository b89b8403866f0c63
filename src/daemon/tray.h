#pragma once
// What the user sees of the daemon: the tray icon with its tooltip, balloons, and the tray menu with
// what each item does. The texts and ids are here; platform/tray.h only shows them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/state.h"

namespace korrimand::daemon {

/// Menu item ids; the firmware item carries 8 although it sits fourth.
namespace menu_id {
inline constexpr int status = 0;
inline constexpr int open_studio = 1;
inline constexpr int sync_now = 2;
inline constexpr int reconnect = 3;
inline constexpr int pin = 4;
inline constexpr int autostart = 5;
inline constexpr int open_log = 6;
inline constexpr int quit = 7;
inline constexpr int firmware = 8;
}  // namespace menu_id

/// "Korrimand - panel 0x9341" while connected, else "Korrimand - no deck connected".
[[nodiscard]] std::string tray_tooltip(const DaemonState& state);

/// The menu as it stands, with the log-in mark given.
[[nodiscard]] std::vector<platform::TrayMenuItem> tray_menu(const DaemonState& state, bool autostart_marked);

/// The command a log-in start runs: the executable's path in double quotes, then "run".
[[nodiscard]] std::optional<std::string> autostart_command();

/// Shows the icon for the link state; logs when the notification area takes it or refuses it.
void update_tray_icon(DaemonState& state);

/// Offers the current menu to the desktop (it reads it whenever the user opens it).
void refresh_tray_menu(DaemonState& state);

/// A balloon; without a tray it is only in the log that the caller writes.
void balloon(DaemonState& state, std::string_view title, std::string_view text, platform::BalloonIcon icon);
inline void balloon(DaemonState& state, std::string_view text, platform::BalloonIcon icon) {
  balloon(state, "Korrimand", text, icon);
}

/// Does what the menu item with `id` stands for; 0 and unknown ids do nothing.
void act_on_menu_item(DaemonState& state, int id);

/// Pops the menu up (where the platform leaves that to the program) and acts on the choice.
void open_tray_menu(DaemonState& state);

}  // namespace korrimand::daemon
