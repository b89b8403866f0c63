#pragma once
// A window of the test's own on an X display that holds the keyboard focus and records every key it
// receives, read through the keymap as it was when the key arrived: what the PC's typing really
// delivered to a program.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korrimand::test {

/// The names of the keysyms the tests expect ("Control_L", "F5", "XF86AudioPlay"); others as hex.
[[nodiscard]] std::string keysym_name(xcb_keysym_t keysym);

/// The character a keysym types, as UTF-8; empty for keys that type none.
[[nodiscard]] std::string typed_character(xcb_keysym_t keysym);

/// The focused window and a thread reading its events. The thread reads the keymap again as soon as
/// the server says it changed, as a toolkit does, so a key borrowed for one character reads right.
class KeyRecorder {
 public:
  using Clock = std::chrono::steady_clock;

  explicit KeyRecorder(const std::string& display);
  ~KeyRecorder();
  KeyRecorder(const KeyRecorder&) = delete;
  KeyRecorder& operator=(const KeyRecorder&) = delete;

  [[nodiscard]] bool connected() const;

  /// Every key press and release so far ("+Control_L +c -c -Control_L"); the reading goes on.
  [[nodiscard]] std::string keys_so_far() const;
  /// The characters the presses so far typed, Shift taken into account; the reading goes on.
  [[nodiscard]] std::string text_so_far() const;
  /// When each key press so far reached the window, in order.
  [[nodiscard]] std::vector<Clock::time_point> press_times() const;

  /// As above, once every key the server has sent so far has been read; the reading stops.
  [[nodiscard]] std::string keys();
  [[nodiscard]] std::string text();
  /// Whether the keymap is as it was when the window opened; the reading stops.
  [[nodiscard]] bool keymap_restored();

 private:
  struct Keymap {
    xcb_keycode_t first = 0;
    std::size_t per_keycode = 0;
    std::vector<xcb_keysym_t> keysyms;
    bool operator==(const Keymap&) const = default;
    [[nodiscard]] xcb_keysym_t at(xcb_keycode_t keycode, std::size_t column) const;
  };

  void settle() const;
  [[nodiscard]] Keymap read_keymap() const;
  void read_events();
  void record(const xcb_key_press_event_t& key);
  void stop();

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t window_ = 0;
  Keymap keymap_;
  Keymap initial_keymap_;
  mutable std::mutex mutex_;  ///< guards what follows, written by the reading thread
  std::string keys_;
  std::string text_;
  std::vector<Clock::time_point> press_times_;
  std::thread reader_;
};

}  // namespace korrimand::test
