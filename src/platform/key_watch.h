#pragma once
// Watching the PC's left Control key, for the deck's keyboard self-test: the deck presses it through
// its own USB keyboard, and the PC looks whether it came through. Windows: GetAsyncKeyState
// (VK_LCONTROL). Linux (X11): the keyboard state of the X display (QueryKeymap) at the keycode that
// carries Control_L.

#include <memory>

#include "base/error.h"

namespace korrimand::platform {

/// A watch on the left Control key, owned by one thread.
class LeftControlWatch {
 public:
  virtual ~LeftControlWatch() = default;
  /// Whether the key is down, or (where the system keeps it) went down since the last look.
  [[nodiscard]] virtual bool seen_down() = 0;
};

/// A watch whose earlier state is cleared; fails when no keyboard can be watched here (Linux
/// without an X display).
[[nodiscard]] Result<std::unique_ptr<LeftControlWatch>> watch_left_control();

}  // namespace korrimand::platform
