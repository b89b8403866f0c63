#pragma once
// Runs the built korrimand executable with its own data folder, as a user would from a shell.

#include <filesystem>
#include <string>
#include <vector>

namespace korrimand::test {

struct RunResult {
  int exit_code = -1;
  std::vector<std::string> lines;  ///< the output lines without their "HH:MM:SS " time stamps
};

/// Runs `korrimand args...` in `working_folder` with APPDATA set to `appdata` (so the data folder is
/// appdata/Korrimand) and a runtime folder of its own, so no running daemon takes its requests.
[[nodiscard]] RunResult run_korrimand(const std::filesystem::path& appdata, const std::filesystem::path& working_folder,
                                      const std::vector<std::string>& args);

}  // namespace korrimand::test
