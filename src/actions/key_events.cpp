/*
 * Turns a chord (modifier bits plus up to two keyboard codes) or a UTF-8 text into a flat list of
 * key events, without injecting anything. Codes outside printable ASCII map through a fixed table
 * and two function-key ranges. Printable codes go through the layout lookup, which can add Shift
 * to the chord. chord_events wraps the keys in their modifiers. text_events sends each character
 * as UTF-16 units pressed and released, with no layout involved.
 */
#include "actions/key_events.h"

#include <array>
#include <utility>

#include "base/utf8.h"

namespace korrimand::actions {
namespace {

using platform::Key;
using platform::KeyEvent;

// Keyboard codes of the deck's USB keyboard library (config_format) to keys.
constexpr std::array<std::pair<std::uint8_t, Key>, 14> named_keys{{
    {0xB0, Key::enter}, {0xB1, Key::escape},    {0xB2, Key::backspace}, {0xB3, Key::tab},  {0xD1, Key::insert},
    {0xD2, Key::home},  {0xD3, Key::page_up},   {0xD4, Key::delete_key}, {0xD5, Key::end}, {0xD6, Key::page_down},
    {0xD7, Key::right}, {0xD8, Key::left},      {0xD9, Key::down},      {0xDA, Key::up},
}};
// F1 to F12 take the codes 0xC2 to 0xCD and F13 to F24 take 0xF0 to 0xFB. Each range maps by its
// offset from its first code.
constexpr std::uint8_t f1_code = 0xC2;
constexpr std::uint8_t f12_code = 0xCD;
constexpr std::uint8_t f13_code = 0xF0;
constexpr std::uint8_t f24_code = 0xFB;

// Ctrl, Shift, Alt, GUI: the order they go down in.
constexpr std::array<std::pair<std::uint8_t, Key>, 4> modifier_keys{{
    {modifier::ctrl, Key::control}, {modifier::shift, Key::shift}, {modifier::alt, Key::alt}, {modifier::gui, Key::left_gui},
}};

// A chord key together with whether the layout wants Shift held to produce it.
struct ChordKey {
  Key key = Key::none;
  bool needs_shift = false;
};

// Codes 0x20 to 0x7E are read as characters, so 'A' (0x41) goes to the layout, which may report
// Shift. Any other code goes to named_key and never needs Shift. A lookup error is passed on, and
// an empty answer means the layout has no such character.
Result<ChordKey> chord_key(std::uint8_t code, const LayoutLookup& layout) {
  if (code < 0x20 || code > 0x7E) {
    auto named = named_key(code);
    if (!named) return std::unexpected(named.error());
    return ChordKey{*named, false};
  }
  auto answer = layout(static_cast<char16_t>(code));
  if (!answer) return std::unexpected(answer.error());
  if (!*answer) return fail("{} is not on this keyboard layout", static_cast<char>(code));
  // Only Shift counts: a key that wants Ctrl or Alt is pressed as the chord says.
  return ChordKey{(*answer)->key, (*answer)->shift};
}

// A key event with no virtual key, carrying the UTF-16 unit; false is the press and true the
// release.
void press(std::vector<KeyEvent>& events, char16_t unit) {
  events.push_back(KeyEvent{Key::none, unit, false});
  events.push_back(KeyEvent{Key::none, unit, true});
}

}  // namespace

Result<Key> named_key(std::uint8_t code) {
  for (const auto& [key_code, key] : named_keys) {
    if (key_code == code) return key;
  }
  // Example: code 0xC4 is passed to key_after as offset 2 from F1.
  if (code >= f1_code && code <= f12_code) return platform::key_after(Key::f1, code - f1_code);
  if (code >= f13_code && code <= f24_code) return platform::key_after(Key::f13, code - f13_code);
  // The code is shown as 0x-prefixed hex, four characters wide.
  return fail("no virtual key for keyboard code {:#04x}", code);
}

// Every key is resolved before any event is built, so a failing lookup returns with no events. A
// code of 0 is an unused slot. Shift asked for by a key is ORed into the modifier bits, so it is
// held once around both keys. Example: Ctrl plus a key needing Shift gives Ctrl down, Shift down,
// key down, key up, Shift up, Ctrl up.
Result<std::vector<KeyEvent>> chord_events(Chord chord, const LayoutLookup& layout) {
  std::vector<Key> keys;
  std::uint8_t modifiers = chord.modifiers;
  for (const std::uint8_t code : {chord.key1, chord.key2}) {
    if (code == 0) continue;
    auto key = chord_key(code, layout);
    if (!key) return std::unexpected(key.error());
    keys.push_back(key->key);
    if (key->needs_shift) modifiers |= modifier::shift;
  }
  std::vector<Key> held;
  // The order of modifier_keys decides the press order.
  for (const auto& [bit, key] : modifier_keys) {
    if ((modifiers & bit) != 0) held.push_back(key);
  }
  std::vector<KeyEvent> events;
  for (const Key key : held) events.push_back(KeyEvent{key, 0, false});
  for (const Key key : keys) events.push_back(KeyEvent{key, 0, false});
  // Releases run in reverse so the last key pressed is the first released.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) events.push_back(KeyEvent{*key, 0, true});
  for (auto key = held.rbegin(); key != held.rend(); ++key) events.push_back(KeyEvent{*key, 0, true});
  return events;
}

std::vector<KeyEvent> text_events(std::string_view text) {
  std::vector<KeyEvent> events;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = decode_utf8(text, at);
    at += character.length;
    const char32_t scalar = character.valid ? character.scalar : U'\uFFFD';
    // Skipping carriage returns makes a CRLF line ending press Enter once.
    if (scalar == U'\r') continue;
    if (scalar == U'\n') {
      events.push_back(KeyEvent{Key::enter, 0, false});
      events.push_back(KeyEvent{Key::enter, 0, true});
    } else if (scalar > 0xFFFF) {
      // Example: U+1F600 gives offset 0xF600, a high unit of 0xD83D and a low unit of 0xDE00, each
      // pressed and released on its own.
      const char32_t offset = scalar - 0x10000;
      press(events, static_cast<char16_t>(0xD800 + (offset >> 10)));
      press(events, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      press(events, static_cast<char16_t>(scalar));
    }
  }
  return events;
}

}  // namespace korrimand::actions
