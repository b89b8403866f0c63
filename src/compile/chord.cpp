/*
 * Parses text chords such as "ctrl+shift+t" into modifier bits and up to two deck key codes, then
 * rewrites them for the user's layout. parse_chord splits on "+" and sorts each lower-cased piece
 * into a modifier bit or a key code, taken from a single printable character, a named key or a
 * function key. translate_keys maps printable keys through a caller's KeyLookup, adding Shift
 * where needed, and translate_for_deck applies whatever translator the caller gave, or none.
 */
#include "compile/chord.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"

namespace korrimand {
namespace {

// Codes of the deck's USB keyboard: printable ASCII stands for itself, the rest above 0x80.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 17> named_keys{{
    {"space", 0x20},  {"enter", 0xB0},    {"return", 0xB0}, {"esc", 0xB1},   {"escape", 0xB1}, {"backspace", 0xB2},
    {"tab", 0xB3},    {"insert", 0xD1},   {"home", 0xD2},   {"pageup", 0xD3}, {"delete", 0xD4}, {"end", 0xD5},
    {"pagedown", 0xD6}, {"right", 0xD7},  {"left", 0xD8},   {"down", 0xD9},  {"up", 0xDA},
}};
// F1-F12 count up from 0xC2 and F13-F24 from 0xF0.
constexpr std::uint8_t f1_code = 0xC2;
constexpr std::uint8_t f13_code = 0xF0;

std::optional<std::uint8_t> modifier_bit(std::string_view word) {
  if (word == "ctrl" || word == "control") return modifier::ctrl;
  if (word == "shift") return modifier::shift;
  if (word == "alt") return modifier::alt;
  if (word == "win" || word == "gui" || word == "cmd" || word == "meta") return modifier::gui;
  return std::nullopt;
}

// Accepts "f" and one or two digits, the first 1-9, with a value up to 24. "f0", "f05" and "f25"
// are rejected; "f12" gives 0xC2 + 11 = 0xCD and "f13" gives 0xF0.
std::optional<std::uint8_t> function_key(std::string_view name) {
  if (name.size() < 2 || name.size() > 3 || name[0] != 'f') return std::nullopt;
  const auto number = parse_byte(name.substr(1));
  if (!number || name[1] < '1' || name[1] > '9' || *number > 24) return std::nullopt;
  if (*number <= 12) return static_cast<std::uint8_t>(f1_code + *number - 1);
  return static_cast<std::uint8_t>(f13_code + *number - 13);
}

// Changes only A-Z; other bytes, including non-ASCII ones, stay as they are.
std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (auto& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Only printable, non-space codes are looked up; space, named keys, function keys and an empty 0
// pass unchanged. Shift is ORed into the chord's modifiers, which both keys share.
std::uint8_t translate_key(std::uint8_t code, std::uint8_t& modifiers, const KeyLookup& lookup) {
  if (code < 0x21 || code > 0x7E) return code;
  const auto us = lookup(static_cast<char>(code));
  if (!us) return code;
  if (us->needs_shift) modifiers |= modifier::shift;
  return static_cast<std::uint8_t>(us->character);
}

}  // namespace

// modifiers goes by reference, so Shift needed by either key ends up on the whole chord.
Chord translate_keys(Chord chord, const KeyLookup& lookup) {
  chord.key1 = translate_key(chord.key1, chord.modifiers, lookup);
  chord.key2 = translate_key(chord.key2, chord.modifiers, lookup);
  return chord;
}

// An empty std::function, such as no_chord_translation, leaves the chord unchanged.
Chord translate_for_deck(Chord chord, const ChordTranslator& translate) {
  return translate ? translate(chord) : chord;
}

// Matches are case-sensitive; parse_chord lower-cases first, so "A" becomes code 'a'.
std::optional<std::uint8_t> key_code(std::string_view name) {
  if (name.size() == 1 && name[0] >= 0x21 && name[0] <= 0x7E) return static_cast<std::uint8_t>(name[0]);
  for (const auto& [key, code] : named_keys) {
    if (key == name) return code;
  }
  return function_key(name);
}

Result<Chord> parse_chord(std::string_view text) {
  Chord chord;
  std::vector<std::uint8_t> keys;
  std::size_t start = 0;
  for (;;) {
    const auto plus = text.find('+', start);
    // npos as the length takes the rest of the text; trimming comes before lower-casing.
    const auto piece = lower_ascii(trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start)));
    if (!piece.empty()) {
      // Modifiers are ORed, so a repeat such as "ctrl+control" sets one bit and is harmless.
      if (const auto bit = modifier_bit(piece)) {
        chord.modifiers |= *bit;
      } else if (const auto code = key_code(piece)) {
        keys.push_back(*code);
      } else {
        return fail("unknown key {}", piece);
      }
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Counted only after the whole text is parsed, so an unknown key is reported before too many
  // keys: "ctrl+a+b+c" fails here.
  if (keys.size() > 2) return fail("chord {} has more than two non-modifier keys", text);
  if (!keys.empty()) chord.key1 = keys[0];
  if (keys.size() > 1) chord.key2 = keys[1];
  return chord;
}

}  // namespace korrimand
