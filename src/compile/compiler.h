#pragma once
// The one gate between the user's profiles and the deck: every limit of the deck checked, every face
// rendered, every action encoded, the card image laid out. The first broken rule ends it with one
// message; nothing is written anywhere.

#include <filesystem>
#include <vector>

#include "base/error.h"
#include "compile/chord.h"
#include "compile/compiled_config.h"
#include "profile/profile.h"
#include "render/face.h"

namespace korrimand {

/// What a compilation takes from outside the profiles, snapshot by the caller: how faces are drawn
/// and how chords reach the deck's US keyboard.
struct CompileOptions {
  RenderOptions render;
  ChordTranslator translate_chord = no_chord_translation;
};

/// Compiles the profiles (in profile order) for a grid of cols x rows. Pictures are found relative
/// to `profiles_folder`.
[[nodiscard]] Result<CompiledConfig> compile(const std::vector<Profile>& profiles,
                                             const std::filesystem::path& profiles_folder, int cols, int rows,
                                             const CompileOptions& options);

}  // namespace korrimand
