#pragma once
// Studio's state before the first frame: the profiles, the device settings, the library and the
// package registry, read once; a profiles folder that fails to read leaves Studio usable but unable
// to save.

#include <filesystem>

#include "studio/studio_app.h"

namespace korrimand::studio {

/// Reads everything Studio edits from the data folder and the profiles folder. Never fails: what did
/// not read is kept as the load error or the library error and shown in the status line.
[[nodiscard]] StudioApp open_studio(const std::filesystem::path& data_folder, const std::filesystem::path& profiles_folder);

}  // namespace korrimand::studio
