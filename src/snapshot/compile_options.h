#pragma once
// The edge where the process-wide settings and the keyboard layout are read: the verbs (later the
// daemon) take one snapshot here and hand it down, so rendering and compiling read no process state.

#include "compile/compiler.h"

namespace korrimand {

/// The translator for the user's keyboard layout. When the layout cannot be read, chords stay as
/// written, which the first chord translated says once in the log.
[[nodiscard]] ChordTranslator current_chord_translator();

/// The brightness and hold-mark settings and the keyboard layout as this process holds them now.
[[nodiscard]] CompileOptions current_compile_options();

}  // namespace korrimand
