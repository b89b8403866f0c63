#pragma once
// Keys the PC types itself: chords that are part of an action the PC replays (a toggle's branch, a
// sequence in one, the oracle's replay), typed text, and the media keys.

#include <string_view>

#include "base/error.h"

namespace korrimand::actions {

/// Parses the chord and types it into whatever window has the keyboard focus.
[[nodiscard]] Status type_chord(std::string_view chord);

/// Types UTF-8 text: a line feed presses Enter, a carriage return is skipped.
[[nodiscard]] Status type_text(std::string_view text);

/// Sends the media key a "media" action names ("play", "next", "volup", ...); an unknown name fails.
[[nodiscard]] Status press_media_key(std::string_view name);

}  // namespace korrimand::actions
