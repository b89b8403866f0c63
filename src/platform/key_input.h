#pragma once
// Keys the PC presses itself, into whatever window has the keyboard focus. Windows: SendInput,
// VkKeyScanW of the calling thread, media keys through powershell's SendKeys. Linux (X11): XTest
// fake key events on keycodes of the X server's current keymap, keys mapped to keysyms.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// The keys the PC presses by name, whatever the system calls them: the Windows backend sends them
/// as virtual keys, the X11 one as keysyms or, for the character keys, the key at that position.
/// The character keys are named after what they carry on the US layout; a layout's answer for a
/// character names the key by that position.
enum class Key : std::uint8_t {
  none,
  // clang-format off
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
  numpad_0, numpad_1, numpad_2, numpad_3, numpad_4, numpad_5, numpad_6, numpad_7, numpad_8, numpad_9,
  numpad_multiply, numpad_add, numpad_separator, numpad_subtract, numpad_decimal, numpad_divide,
  // clang-format on
  backspace, tab, enter, escape, space,
  page_up, page_down, end, home, left, up, right, down, insert, delete_key,
  shift, control, alt, left_gui,
  minus, equals, left_bracket, right_bracket, backslash, semicolon, apostrophe, grave, comma, period, slash,
  iso_extra,  ///< the key between the left Shift and Z on ISO keyboards
  oem_8,      ///< a key some layouts name apart (the UK layout's `)
  abnt_c1,    ///< the Brazilian keyboard's extra keys
  abnt_c2,
};

/// Every key after `none`, in order, for tables that list them all.
inline constexpr int key_count = static_cast<int>(Key::abnt_c2);

/// The key `offset` places after `first` in its run (F1 + 4 is F5, digit 0 + 7 is digit 7).
[[nodiscard]] constexpr Key key_after(Key first, int offset) {
  return static_cast<Key>(static_cast<int>(first) + offset);
}

/// How far `key` lies after `first`, when it is within `count` keys of it.
[[nodiscard]] constexpr std::optional<int> key_offset(Key key, Key first, int count) {
  const int offset = static_cast<int>(key) - static_cast<int>(first);
  if (offset < 0 || offset >= count) return std::nullopt;
  return offset;
}

/// One key going down or up, or (with `Key::none`) one UTF-16 unit of text.
struct KeyEvent {
  Key key = Key::none;  ///< none for a text unit
  char16_t unit = 0;    ///< the UTF-16 unit when key is none
  bool up = false;
  bool operator==(const KeyEvent&) const = default;
};

/// The keyboard layout's key for a character and the modifiers it needs with it.
struct LayoutKey {
  Key key = Key::none;
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool operator==(const LayoutKey&) const = default;
};

/// Injects all events in one go; an empty list does nothing. Fewer events injected than given fails
/// with "{label} {injected} of {count} key events - is the focused window elevated?".
[[nodiscard]] Status send_inputs(std::span<const KeyEvent> events, std::string_view label);

/// The keyboard layout's key for a character (VkKeyScanW's first match on Windows, the first key of
/// the X keymap's group 1 on Linux); nothing when the layout has no key for it. Fails when the layout
/// cannot be asked at all (Linux without an X display).
[[nodiscard]] Result<std::optional<LayoutKey>> layout_key_for(char16_t character);

/// The media keys a "media" action can press.
enum class MediaKey { play_pause, next_track, previous_track, stop, mute, volume_up, volume_down };

/// Presses and releases one media key.
[[nodiscard]] Status press_media_key(MediaKey key);

}  // namespace korrimand::platform
