#pragma once
// Key chords such as "ctrl+shift+t": modifier bits and up to two key codes, in the codes the deck
// types as a USB keyboard.

#include <cstdint>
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

/// Rewrites printable keys to the US-layout key on the same physical key as in the user's layout,
/// adding Shift where the user's layout needs it, because the deck types as a US keyboard. Without a
/// readable layout the chord stays as it is (said once in the log).
[[nodiscard]] Chord translate_for_deck(Chord chord);

}  // namespace korrimand
