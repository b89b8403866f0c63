#pragma once
// Starting the daemon when the user logs in. Windows: the value "Korrimand" under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run. Linux: the XDG autostart entry
// ~/.config/autostart/korrimand.desktop ($XDG_CONFIG_HOME when set) whose Exec line is the command.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// The tray menu's name for the entry: "Start with Windows", or "Start at log-in" on Linux.
[[nodiscard]] std::string_view autostart_label();

/// The command stored for log-in, or nothing when there is none (or it cannot be read).
[[nodiscard]] std::optional<std::string> read_autostart();

/// Stores `command` (UTF-8, e.g. "\"/usr/bin/korrimand\" run") to be run at log-in.
[[nodiscard]] Status write_autostart(std::string_view command);

/// Removes the entry; a missing one is not an error.
[[nodiscard]] Status remove_autostart();

}  // namespace korrimand::platform
