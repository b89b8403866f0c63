#pragma once
// The user's keyboard layout against the US layout the deck types with: which US key sits where
// the user's layout has a character.

#include <optional>

#include "base/error.h"

namespace korrimand::platform {

/// The US-layout character on the physical key that carries a character in the user's layout.
struct UsKey {
  char character = 0;        ///< unshifted US character, 0x21-0x7E, letters lower-case
  bool needs_shift = false;  ///< the user's layout needs Shift for the asked character
};

/// Whether the user's layout can be read here; the error says why not. Decided once per process.
[[nodiscard]] Status keyboard_layout_readable();

/// The US key for a printable ASCII character of the user's layout, or nothing when the layout is
/// unreadable, the character is not on it, it needs Ctrl or AltGr, or the US key has no printable
/// character. Thread-safe.
[[nodiscard]] std::optional<UsKey> us_key_for(char character);

}  // namespace korrimand::platform
