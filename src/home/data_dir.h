#pragma once
// Where the program keeps its state: one data folder, resolved afresh at every use.

#include <filesystem>
#include <optional>
#include <string>

namespace korrimand {

/// What the choice of the data folder depends on, gathered from the environment.
struct DataDirInputs {
  std::optional<std::filesystem::path> program_folder;  ///< parent of the executable, when known
  bool portable_marker = false;                         ///< "portable.txt" is a regular file there
  std::optional<std::string> appdata;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
};

/// The data folder for these inputs: the program folder when portable, else APPDATA/Korrimand,
/// else XDG_DATA_HOME/korrimand, else ~/.local/share/korrimand, else the program folder or ".".
[[nodiscard]] std::filesystem::path choose_data_dir(const DataDirInputs& inputs);

/// The inputs of this process as they stand now.
[[nodiscard]] DataDirInputs current_data_dir_inputs();

/// The data folder, created with its parents (a failure shows up at the first file operation).
[[nodiscard]] std::filesystem::path data_dir();

/// True when "portable.txt" beside the executable makes the program folder the data folder.
[[nodiscard]] bool is_portable();

/// The profiles folder inside the data folder, created with its parents.
[[nodiscard]] std::filesystem::path profiles_dir();

}  // namespace korrimand
