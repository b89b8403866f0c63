#pragma once
// Key names for the chord recorder that Dear ImGui 1.86 cannot give: its key indices are the
// backend's own codes, and it names only a few keys portably (letters and digits sit at their ASCII
// codes in both backends). Windows: virtual-key codes. Linux: GLFW's key codes.

#include <string_view>

namespace korrimand::platform {

/// The chord name ("f5", ";", "/") of the key at `key_index` of io.KeysDown when it is a function
/// key F1 to F24 or a punctuation key of the US layout; empty for any other key.
[[nodiscard]] std::string_view gui_key_chord_name(int key_index);

}  // namespace korrimand::platform
