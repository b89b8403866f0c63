#pragma once
// The desktop's own dialog for choosing a file to open: the common file-open dialog on Windows, the
// XDG desktop portal's file chooser on Linux. It is modal and blocks the calling thread until the
// user answers.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// One file type the dialog offers: "Firmware image (*.hex)" with the pattern "*.hex"; a type may
/// take several patterns ("*.png", "*.jpg", ...).
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;
};

/// The chosen file, or nothing when the user cancelled. An error means there is no dialog to show
/// (no portal answers, no session bus); callers then ask for the path themselves.
[[nodiscard]] Result<std::optional<std::filesystem::path>> choose_file_to_open(std::string_view title,
                                                                               const FileFilter& filter);

/// The local path of a "file://" URI with its percent escapes decoded; nothing for other URIs.
[[nodiscard]] std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri);

}  // namespace korrimand::platform
