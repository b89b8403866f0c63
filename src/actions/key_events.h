#pragma once
// The key events the PC sends for a chord or a text, built whole before anything is injected, so a
// failure never leaves a key pressed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "compile/chord.h"
#include "platform/key_input.h"

namespace korrimand::actions {

/// The keyboard layout's key for a character (platform::layout_key_for).
using LayoutLookup = std::function<Result<std::optional<platform::LayoutKey>>(char16_t character)>;

/// The key of a keyboard code outside 0x20-0x7E (enter, F1, arrows, ...); the characters go through
/// the layout instead.
[[nodiscard]] Result<platform::Key> named_key(std::uint8_t code);

/// Modifiers down in the order Ctrl, Shift, Alt, GUI, the keys down, the keys up in reverse, the
/// modifiers up in reverse; Shift joins when the layout needs it for a key.
[[nodiscard]] Result<std::vector<platform::KeyEvent>> chord_events(Chord chord, const LayoutLookup& layout);

/// UTF-8 text as UTF-16 units pressed and released; a line feed presses Enter, a carriage return is
/// skipped, characters past U+FFFF go as their two surrogates. A byte that is not UTF-8 types U+FFFD.
[[nodiscard]] std::vector<platform::KeyEvent> text_events(std::string_view text);

}  // namespace korrimand::actions
