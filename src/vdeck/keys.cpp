/*
 * Turns typed keyboard events into readable text, and keeps the newest 64 of them in a ring
 * buffer. key_name names one code: a named key, one of two runs of twelve function keys, a
 * printable character, or else hex. chord_text adds the modifiers in front, and describe adds
 * "down", "up" or "test". TypedLog::add writes over the oldest slot once the buffer is full, and
 * at() finds where the oldest kept entry sits.
 */
#include "vdeck/keys.h"

#include <fmt/format.h>

#include "compile/config_format.h"

namespace korrimand::vdeck {
namespace {

using namespace card;

std::string key_name(std::uint8_t code) {
  switch (code) {
    case key_space: return "space";
    case key_enter: return "enter";
    case key_escape: return "esc";
    case key_backspace: return "backspace";
    case key_tab: return "tab";
    case key_insert: return "insert";
    case key_home: return "home";
    case key_pageup: return "pageup";
    case key_delete: return "delete";
    case key_end: return "end";
    case key_pagedown: return "pagedown";
    case key_right: return "right";
    case key_left: return "left";
    case key_down: return "down";
    case key_up: return "up";
    default: break;
  }
  // Two runs of twelve codes each, so key_f1 + 4 reads "f5" and key_f13 + 2 reads "f15".
  if (code >= key_f1 && code < key_f1 + 12) return fmt::format("f{}", code - key_f1 + 1);
  if (code >= key_f13 && code < key_f13 + 12) return fmt::format("f{}", code - key_f13 + 13);
  // Codes 0x21 to 0x7E print as the character itself; 0x20 is not in this range.
  if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
  return fmt::format("0x{:02X}", code);
}

std::string chord_text(const TypedKey& key) {
  std::string text;
  // Modifiers always come out in the order ctrl, shift, alt, win, whatever the order they were
  // pressed in.
  if (key.modifiers & modifier_ctrl) text += "ctrl+";
  if (key.modifiers & modifier_shift) text += "shift+";
  if (key.modifiers & modifier_alt) text += "alt+";
  if (key.modifiers & modifier_gui) text += "win+";
  text += key_name(key.key);
  if (key.second_key != 0) {
    // Appended in two steps: GCC 12 at -O2 warns (-Wrestrict, wrongly) about "+" + a temporary.
    text += '+';
    text += key_name(key.second_key);
  }
  return text;
}

}  // namespace

std::string describe(const TypedKey& key) {
  switch (key.what) {
    case TypedKey::What::chord: return chord_text(key);
    case TypedKey::What::key_down: return "down " + chord_text(key);
    case TypedKey::What::key_up: return "up " + chord_text(key);
    case TypedKey::What::test: return "test";
  }
  // Reached only when what holds a value outside the enum.
  return "?";
}

// count_ never wraps back to zero, so the 65th add (count_ 64) goes into slot 0 and overwrites the
// oldest entry.
void TypedLog::add(const TypedKey& key) { entries_[count_++ % capacity] = key; }

const TypedKey& TypedLog::at(std::size_t index) const {
  // Once the buffer is full, the next slot to write holds the oldest entry. With count_ 70, first
  // is 6, so index 0 is slot 6 (the 7th key added) and index 63 is slot 5 (the newest).
  const std::size_t first = count_ < capacity ? 0 : count_ % capacity;
  return entries_[(first + index) % capacity];
}

}  // namespace korrimand::vdeck
