/*
 * Builds compile options from the current brightness and hold-mark settings and a chord
 * translator. The translator maps each character through the platform's key lookup. Whether the
 * layout can be read is probed once per process and cached, so the failure is logged once and
 * every chord is left untouched afterwards.
 */
#include "snapshot/compile_options.h"

#include "home/log.h"
#include "home/one_value_settings.h"
#include "platform/keyboard_layout.h"

namespace korrimand {
namespace {

bool layout_readable() {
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

Chord translate_on_this_layout(Chord chord) {
  if (!layout_readable()) return chord;
  return translate_keys(chord, deck_key_for);
}

}  // namespace

ChordTranslator current_chord_translator() { return translate_on_this_layout; }

CompileOptions current_compile_options() {
  return CompileOptions{RenderOptions{brightness(), hold_mark()}, current_chord_translator()};
}

}  // namespace korrimand
