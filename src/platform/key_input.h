#pragma once
// Keys the PC presses itself, into whatever window has the keyboard focus. Windows: SendInput,
// VkKeyScanW of the calling thread, media keys through powershell's SendKeys. Linux (X11): XTest
// fake key events on keycodes of the X server's current keymap, virtual keys mapped to keysyms.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// The Windows virtual keys the typing uses by name; letters and digits are their upper-case ASCII.
namespace virtual_key {
inline constexpr std::uint8_t back = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t return_key = 0x0D;
inline constexpr std::uint8_t shift = 0x10;
inline constexpr std::uint8_t control = 0x11;
inline constexpr std::uint8_t menu = 0x12;  ///< Alt
inline constexpr std::uint8_t escape = 0x1B;
inline constexpr std::uint8_t prior = 0x21;  ///< Page Up
inline constexpr std::uint8_t next = 0x22;   ///< Page Down
inline constexpr std::uint8_t end = 0x23;
inline constexpr std::uint8_t home = 0x24;
inline constexpr std::uint8_t left = 0x25;
inline constexpr std::uint8_t up = 0x26;
inline constexpr std::uint8_t right = 0x27;
inline constexpr std::uint8_t down = 0x28;
inline constexpr std::uint8_t insert = 0x2D;
inline constexpr std::uint8_t delete_key = 0x2E;
inline constexpr std::uint8_t left_windows = 0x5B;
inline constexpr std::uint8_t f1 = 0x70;  ///< F1 to F24 follow in order, up to 0x87
inline constexpr std::uint8_t f24 = 0x87;
}  // namespace virtual_key

/// One key going down or up: a Windows virtual key, or (with virtual key 0) one UTF-16 unit of text.
struct KeyEvent {
  std::uint8_t virtual_key = 0;  ///< 0 for a text unit
  char16_t unit = 0;             ///< the UTF-16 unit when virtual_key is 0
  bool up = false;
  bool operator==(const KeyEvent&) const = default;
};

/// Injects all events in one go; an empty list does nothing. Fewer events injected than given fails
/// with "{label} {injected} of {count} key events - is the focused window elevated?".
[[nodiscard]] Status send_inputs(std::span<const KeyEvent> events, std::string_view label);

/// The keyboard layout's answer for a character, as VkKeyScanW gives it: the virtual key in the low
/// byte, 0x100 when Shift is needed (0x200 Ctrl, 0x400 Alt); nothing when the layout has no key for
/// it. Fails when the layout cannot be asked at all (Linux without an X display).
[[nodiscard]] Result<std::optional<std::uint16_t>> layout_key_for(char16_t character);

/// The media keys a "media" action can press.
enum class MediaKey { play_pause, next_track, previous_track, stop, mute, volume_up, volume_down };

/// Presses and releases one media key.
[[nodiscard]] Status press_media_key(MediaKey key);

}  // namespace korrimand::platform
