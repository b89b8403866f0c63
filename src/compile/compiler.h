#pragma once
// The one gate between the user's profiles and the deck: every limit of the deck checked, every face
// rendered, every action encoded, the card image laid out. The first broken rule ends it with one
// message; nothing is written anywhere.

#include <filesystem>
#include <vector>

#include "base/error.h"
#include "compile/compiled_config.h"
#include "profile/profile.h"
#include "render/face.h"

namespace korrimand {

/// Compiles the profiles (in profile order) for a grid of cols x rows. Pictures are found relative
/// to `profiles_folder`; faces follow the brightness and hold-mark settings.
[[nodiscard]] Result<CompiledConfig> compile(const std::vector<Profile>& profiles,
                                             const std::filesystem::path& profiles_folder, int cols, int rows,
                                             const FaceSettings& settings = current_face_settings());

}  // namespace korrimand
