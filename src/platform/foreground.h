#pragma once
// The window in front and the visible windows, as the OS reports them. Folding, shortening and the
// process name are the core's (context/foreground). Windows: GetForegroundWindow, GetWindowTextW,
// GetWindowThreadProcessId, QueryFullProcessImageNameW, EnumWindows. Linux (X11, EWMH):
// _NET_ACTIVE_WINDOW, _NET_WM_NAME or WM_NAME, _NET_WM_PID to /proc/PID/exe, _NET_CLIENT_LIST_STACKING.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// One top-level window.
struct WindowInfo {
  std::string title;       ///< UTF-8 as the window gives it; empty when it has none
  std::string image_path;  ///< the full path of its process's image; empty when it cannot be read
  bool operator==(const WindowInfo&) const = default;
};

/// Whether windows can be asked about here; the error says why not ("no X display"), so that the
/// core can tell "nothing in front" from "nothing to ask". Decided once per process.
[[nodiscard]] Status windows_readable();

/// The window in front; nothing when there is none (or no display to ask).
[[nodiscard]] std::optional<WindowInfo> foreground_window();

/// The visible top-level windows, front to back; what could not be gathered is left out.
[[nodiscard]] std::vector<WindowInfo> visible_windows();

}  // namespace korrimand::platform
