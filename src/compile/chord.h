#pragma once
// Key chords such as "ctrl+shift+t": modifier bits and up to two key codes, in the codes the deck
// types as a USB keyboard.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace korrimand {

namespace modifier {
inline constexpr std::uint8_t ctrl = 0x01;
inline constexpr std::uint8_t shift = 0x02;
inline constexpr std::uint8_t alt = 0x04;
inline constexpr std::uint8_t gui = 0x08;
}  // namespace modifier

struct Chord {
  std::uint8_t modifiers = 0;
  std::uint8_t key1 = 0;  ///< 0 when the chord has no key
  std::uint8_t key2 = 0;  ///< 0 when the chord has fewer than two keys
  bool operator==(const Chord&) const = default;
};

/// Parses "+"-separated pieces, trimmed and lower-cased; empty pieces are skipped.
[[nodiscard]] Result<Chord> parse_chord(std::string_view text);

/// The key code of one lower-cased key name or printable character, or nothing.
[[nodiscard]] std::optional<std::uint8_t> key_code(std::string_view name);

/// The US-layout key the deck types for a character of the user's layout.
struct DeckKey {
  char character = 0;        ///< unshifted US character, 0x21-0x7E
  bool needs_shift = false;  ///< the user's layout needs Shift for the character
};

/// The deck's key for a printable character of the user's layout, or nothing to keep the character.
using KeyLookup = std::function<std::optional<DeckKey>(char character)>;

/// Rewrites printable keys to the US-layout key on the same physical key as in the user's layout,
/// adding Shift where the user's layout needs it, because the deck types as a US keyboard.
[[nodiscard]] Chord translate_keys(Chord chord, const KeyLookup& lookup);

/// What happens to every chord on its way to the deck, supplied by the caller, which knows the
/// user's layout; the empty translator `no_chord_translation` keeps every chord as written.
using ChordTranslator = std::function<Chord(Chord chord)>;
inline const ChordTranslator no_chord_translation{};

/// The chord through `translate`, or as written when the translator is empty.
[[nodiscard]] Chord translate_for_deck(Chord chord, const ChordTranslator& translate);

}  // namespace korrimand
