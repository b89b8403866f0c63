#pragma once
// The profiles folder as it stands now, compiled with this process's settings: what a sync sends and
// what the daemon answers presses from.

#include <vector>

#include "base/error.h"
#include "compile/compiled_config.h"
#include "profile/profile.h"
#include "profile/settings.h"

namespace korrimand {

struct CompiledProfiles {
  std::vector<Profile> profiles;
  Settings settings;
  CompiledConfig config;
  int lift = 0;  ///< the faces' lift, which the sync badge and the palette follow
};

/// Loads every profile and the device settings and compiles them. With `report`, logs the profiles
/// read and the compile report.
[[nodiscard]] Result<CompiledProfiles> load_and_compile(bool report);

}  // namespace korrimand
