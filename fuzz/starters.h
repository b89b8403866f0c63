#pragma once
// The starter profiles, read and compiled once per fuzzing process: what the targets that need a
// deck's configuration or a profile start from.

#include <vector>

#include "compile/compiled_config.h"
#include "profile/profile.h"

namespace korrimand::fuzz {

/// The four starter profiles, in profile order.
[[nodiscard]] const std::vector<Profile>& starter_profiles_read();

/// Those profiles compiled for the 4 x 3 grid with the default options.
[[nodiscard]] const CompiledConfig& compiled_starters();

}  // namespace korrimand::fuzz
