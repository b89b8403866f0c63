#pragma once
// The "record" button beside a "Chord" field: armed by a click, it turns the next key press that is
// not a modifier alone into chord text, the way a user would have typed it.

#include <optional>
#include <string>
#include <string_view>

#include "studio/inspector_state.h"

namespace korrimand::studio {

/// The modifiers held, in the order ctrl, shift, alt, then the key's name, joined by "+".
[[nodiscard]] std::string chord_text(bool ctrl, bool shift, bool alt, std::string_view key);

/// The chord name of a key pressed in the current frame, if any; modifiers alone have none.
[[nodiscard]] std::optional<std::string> pressed_key_name();

/// Draws the recorder for the field labelled `field`; while armed, takes the frame's key press.
/// True when `chord` was replaced.
bool chord_recorder(InspectorState& state, const std::string& field, std::string& chord);

}  // namespace korrimand::studio
