#pragma once
// An X display of the test's own for the window-in-front tests: Xvfb on a free display number with
// no window manager, the test playing the manager itself (it creates the windows and publishes the
// EWMH properties the program reads), and programs with the process names the profiles follow.

#include <xcb/xcb.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace korrimand::test {

/// Whether Xvfb is there to start.
[[nodiscard]] bool xvfb_installed();

/// Xvfb on a display number of its own choosing, stopped with the object.
class VirtualDisplay {
 public:
  VirtualDisplay();
  /// ":N", or empty when Xvfb did not come up.
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::unique_ptr<BackgroundProcess> server_;
};

/// What a window manager does, done by hand over a connection of its own (closed with the object).
struct FakeWindowManager {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;

  FakeWindowManager() = default;
  ~FakeWindowManager();
  FakeWindowManager(const FakeWindowManager&) = delete;
  FakeWindowManager& operator=(const FakeWindowManager&) = delete;

  /// Connects to `display`; false when it cannot.
  [[nodiscard]] bool connect(const std::string& display);
  [[nodiscard]] xcb_atom_t atom(const char* name) const;
  void set_text(xcb_window_t window, const char* property, xcb_atom_t type, const std::string& text) const;
  void set_numbers(xcb_window_t window, const char* property, xcb_atom_t type,
                   const std::vector<std::uint32_t>& numbers) const;
  [[nodiscard]] xcb_window_t create_window(bool mapped) const;
  /// A mapped window with a UTF-8 title (_NET_WM_NAME) owned by process `pid` (_NET_WM_PID).
  [[nodiscard]] xcb_window_t open_window(const std::string& title, std::uint32_t pid) const;
  /// Puts `window` in front (the root's _NET_ACTIVE_WINDOW) and waits until the server has it.
  void activate(xcb_window_t window) const;
  /// Waits until the server has carried out every request sent so far.
  void settle() const;

  /// A top-level window by its title (WM_NAME); XCB_WINDOW_NONE when there is none.
  [[nodiscard]] xcb_window_t find_window(const std::string& title) const;
  /// Gives `window` the keyboard focus, as a manager does when the user clicks it; XCB_WINDOW_NONE
  /// takes it away from every window.
  void focus(xcb_window_t window) const;
  /// Moves the real pointer to (x, y) inside `window`, through XTEST, as a hand moves the mouse.
  void move_pointer(xcb_window_t window, int x, int y) const;
  /// Presses or lets go of the left button where the pointer is, through XTEST.
  void left_button(bool down) const;
};

/// Xvfb with the test as its window manager, as the daemon's tests on a display use them.
struct ManagedDisplay {
  std::unique_ptr<VirtualDisplay> screen;
  FakeWindowManager wm;

  /// Starts Xvfb and connects the manager; what failed, or an empty text.
  [[nodiscard]] std::string start();
  [[nodiscard]] std::string name() const { return screen ? screen->name() : std::string(); }
  /// A mapped window of the test's own process (korrimand_tests, which no profile follows).
  [[nodiscard]] xcb_window_t own_window(const std::string& title) const;
};

/// Types `text` through XTEST on `connection`'s display into the window with the keyboard focus,
/// each character on a spare key (one with no symbols) that carries it from then on, as a keyboard
/// whose layout has those characters types them: no remapping races the window reading the keys.
void type_on_keys_of_their_own(xcb_connection_t* connection, std::u32string_view text);

/// A harmless program that runs until stopped and whose image file is called `name` (a copy of
/// sleep in `folder`): /proc/PID/exe names it, as it names a real program in front.
[[nodiscard]] std::unique_ptr<BackgroundProcess> run_program_named(const std::filesystem::path& folder,
                                                                   const std::string& name);

}  // namespace korrimand::test
