#pragma once
// The daemon's icon in the notification area: the icon for the link state with its tooltip, the
// menu, and balloons. The texts, item ids and check marks are the core's (daemon/tray_menu); the
// backend only shows them and says what the user did. Windows: Shell_NotifyIconW on the daemon's
// window and TrackPopupMenu. Linux: a StatusNotifierItem with a com.canonical.dbusmenu menu on the
// session bus, and balloons through org.freedesktop.Notifications.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/wait.h"

namespace korrimand::platform {

enum class BalloonIcon { info, warning, error };

/// One line of the menu; a separator carries nothing else.
struct TrayMenuItem {
  int id = 0;
  std::string text;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  bool operator==(const TrayMenuItem&) const = default;
};

/// What the user or the desktop did since the loop last asked.
struct TrayEvent {
  enum class Kind {
    open_menu,       ///< the icon was clicked where the menu is the program's to pop up (Windows)
    chosen,          ///< a menu item was chosen; `item` is its id
    area_restarted,  ///< the notification area came back (a new watcher, "TaskbarCreated")
  };
  Kind kind = Kind::chosen;
  int item = 0;
  bool operator==(const TrayEvent&) const = default;
};

/// The icon in the notification area; removed when dropped. Used by the daemon thread only. Its
/// wait source wakes the loop when the desktop has something for it.
class Tray : public Waitable {
 public:
  /// Shows (or updates) the icon for the link state with the tooltip. Fails when the notification
  /// area refuses it; a later call tries again.
  [[nodiscard]] virtual Status show(bool connected, std::string_view tooltip) = 0;

  /// The menu the desktop offers from now on (Linux reads it whenever the user opens it).
  virtual void set_menu(const std::vector<TrayMenuItem>& items) = 0;

  /// Pops the menu up at the cursor and returns the chosen id, 0 for none (Windows, on `open_menu`).
  [[nodiscard]] virtual int pop_up_menu(const std::vector<TrayMenuItem>& items) = 0;

  /// A balloon with the title, the text and the icon; shown whether or not the icon was accepted.
  [[nodiscard]] virtual Status balloon(std::string_view title, std::string_view text, BalloonIcon icon) = 0;

  /// Everything that happened since the last call, in order; serves the desktop's requests first.
  [[nodiscard]] virtual std::vector<TrayEvent> take_events() = 0;
};

/// Connects to the notification area. Fails when there is none to reach (no session bus).
[[nodiscard]] Result<std::unique_ptr<Tray>> open_tray();

}  // namespace korrimand::platform
