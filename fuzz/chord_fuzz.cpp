// Key chords as a "key" tile's text: read by `parse_chord`, encoded for the deck through a layout
// translation (as the compiler does for a user whose layout is not US), and turned into the PC's key
// events on the US layout (as typing does). The same text is typed as a "text" action's text too.

#include "actions/key_events.h"
#include "compile/action_encoding.h"
#include "compile/chord.h"
#include "fuzz_input.h"
#include "fuzz_target.h"
#include "support/us_layout.h"

namespace korrimand::fuzz {

namespace {

// A layout with the y and z keys swapped and Shift needed for the digits' row, as a German one has
// in part: enough to move keys and add Shift.
std::optional<DeckKey> swapped_layout(char character) {
  if (character == 'y') return DeckKey{'z', false};
  if (character == 'z') return DeckKey{'y', false};
  if (character >= '0' && character <= '9') return DeckKey{character, true};
  return std::nullopt;
}

Result<std::optional<platform::LayoutKey>> us_layout(char16_t character) {
  return test::us_layout_answer(character);
}

}  // namespace

KORRIMAND_FUZZ_TARGET(chord) {
  const auto text = as_text(std::span<const std::uint8_t>(data, size));
  (void)actions::text_events(text);
  const auto chord = parse_chord(text);
  if (!chord) return 0;
  ActionTables tables;
  ActionSpec key;
  key.type = ActionType::key;
  key.chord = std::string(text);
  const ChordTranslator translate = [](Chord written) { return translate_keys(written, swapped_layout); };
  (void)encode_action(key, tables, translate);
  (void)actions::chord_events(*chord, us_layout);
  return 0;
}

}  // namespace korrimand::fuzz
