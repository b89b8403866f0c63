#pragma once
// The US layout's keys for the printable ASCII characters, as VkKeyScanW answers them there and the
// X11 backend finds them on a US keymap.

#include <optional>

#include "platform/key_input.h"

namespace korrimand::test {

/// The US layout's key for a character from 0x20 to 0x7E; nothing for any other.
inline std::optional<platform::LayoutKey> us_layout_answer(char16_t character) {
  using platform::Key;
  using platform::LayoutKey;
  if (character >= u'a' && character <= u'z') return LayoutKey{platform::key_after(Key::a, character - u'a')};
  if (character >= u'A' && character <= u'Z') return LayoutKey{platform::key_after(Key::a, character - u'A'), true};
  if (character >= u'0' && character <= u'9') return LayoutKey{platform::key_after(Key::digit_0, character - u'0')};
  // The shifted digit row, then the punctuation keys: character, key, Shift.
  constexpr char16_t shifted_digits[] = u")!@#$%^&*(";
  for (int digit = 0; digit < 10; ++digit) {
    if (shifted_digits[digit] == character) return LayoutKey{platform::key_after(Key::digit_0, digit), true};
  }
  struct Punctuation {
    char16_t character;
    Key key;
    bool shift;
  };
  constexpr Punctuation keys[] = {
      {u' ', Key::space, false},         {u'`', Key::grave, false},         {u'~', Key::grave, true},
      {u'-', Key::minus, false},         {u'_', Key::minus, true},          {u'=', Key::equals, false},
      {u'+', Key::equals, true},         {u'[', Key::left_bracket, false},  {u'{', Key::left_bracket, true},
      {u']', Key::right_bracket, false}, {u'}', Key::right_bracket, true},  {u'\\', Key::backslash, false},
      {u'|', Key::backslash, true},      {u';', Key::semicolon, false},     {u':', Key::semicolon, true},
      {u'\'', Key::apostrophe, false},   {u'"', Key::apostrophe, true},     {u',', Key::comma, false},
      {u'<', Key::comma, true},          {u'.', Key::period, false},        {u'>', Key::period, true},
      {u'/', Key::slash, false},         {u'?', Key::slash, true},
  };
  for (const Punctuation& key : keys) {
    if (key.character == character) return LayoutKey{key.key, key.shift};
  }
  return std::nullopt;
}

}  // namespace korrimand::test
