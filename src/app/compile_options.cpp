/*
 * Assembles the compile options: render settings from the one-value settings, and a chord
 * translator that maps characters to US-layout deck keys, or leaves chords as written when the
 * keyboard layout cannot be read.
 */
#include "app/compile_options.h"

#include "home/log.h"
#include "home/one_value_settings.h"
#include "platform/keyboard_layout.h"

namespace korrimand {
namespace {

bool layout_readable() {
  // Checked once per process, so the failure line is logged at most once and every later call
  // reuses the cached answer.
  static const bool readable = [] {
    const auto status = platform::keyboard_layout_readable();
    if (!status) log_line(fmt::format("keyboard layout not read ({}); chords go to the deck as written", status.error()));
    return status.has_value();
  }();
  return readable;
}

std::optional<DeckKey> deck_key_for(char character) {
  const auto key = platform::us_key_for(character);
  if (!key) return std::nullopt;
  return DeckKey{key->character, key->needs_shift};
}

}  // namespace

ChordTranslator current_chord_translator() {
  if (!layout_readable()) return no_chord_translation;
  return deck_key_for;
}

CompileOptions current_compile_options() {
  return CompileOptions{RenderOptions{brightness(), hold_mark()}, current_chord_translator()};
}

}  // namespace korrimand
