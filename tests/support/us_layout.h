#pragma once
// What VkKeyScanW answers for the printable ASCII characters on the US layout: the virtual key of
// the key in the low byte, 0x100 where Shift is needed.

#include <cstdint>
#include <optional>

namespace korrimand::test {

/// The US layout's answer for a character from 0x20 to 0x7E; nothing for any other.
inline std::optional<std::uint16_t> us_layout_answer(char16_t character) {
  constexpr std::uint16_t shift = 0x100;
  if (character >= u'a' && character <= u'z') return static_cast<std::uint16_t>(character - u'a' + u'A');
  if (character >= u'A' && character <= u'Z') return static_cast<std::uint16_t>(shift | character);
  if (character >= u'0' && character <= u'9') return static_cast<std::uint16_t>(character);
  // The shifted digit row, then the punctuation keys: character, virtual key, Shift.
  constexpr char16_t shifted_digits[] = u")!@#$%^&*(";
  for (std::uint16_t digit = 0; digit < 10; ++digit) {
    if (shifted_digits[digit] == character) return static_cast<std::uint16_t>(shift | (u'0' + digit));
  }
  struct Key {
    char16_t character;
    std::uint16_t answer;
  };
  constexpr Key keys[] = {
      {u' ', 0x20},  {u'`', 0xC0},  {u'~', 0x1C0}, {u'-', 0xBD},  {u'_', 0x1BD}, {u'=', 0xBB},  {u'+', 0x1BB},
      {u'[', 0xDB},  {u'{', 0x1DB}, {u']', 0xDD},  {u'}', 0x1DD}, {u'\\', 0xDC}, {u'|', 0x1DC}, {u';', 0xBA},
      {u':', 0x1BA}, {u'\'', 0xDE}, {u'"', 0x1DE}, {u',', 0xBC},  {u'<', 0x1BC}, {u'.', 0xBE},  {u'>', 0x1BE},
      {u'/', 0xBF},  {u'?', 0x1BF},
  };
  for (const Key& key : keys) {
    if (key.character == character) return key.answer;
  }
  return std::nullopt;
}

}  // namespace korrimand::test
