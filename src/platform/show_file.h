#pragma once
// Showing a file to the user in the desktop's file manager, without opening or running it.

#include <filesystem>

#include "base/error.h"

namespace korrimand::platform {

/// Opens the file manager on the file's folder, detached: Explorer with the file selected on
/// Windows, xdg-open of the folder on Linux. The error is the reason alone; callers name the file.
[[nodiscard]] Status show_file_in_folder(const std::filesystem::path& file);

}  // namespace korrimand::platform
