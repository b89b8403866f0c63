/*
 * Chooses the data folder from facts about the process. current_data_dir_inputs gathers those
 * facts, and choose_data_dir decides from them alone. data_dir joins the two and creates the
 * result on every call.
 */
#include "home/data_dir.h"

#include <system_error>

#include "base/utf8_path.h"
#include "platform/system.h"

namespace korrimand {
namespace {

std::optional<std::filesystem::path> program_folder() {
  const auto executable = platform::executable_path();
  if (!executable || !executable->has_parent_path()) return std::nullopt;
  return executable->parent_path();
}

// Any error while checking counts as no file, so a marker that cannot be examined means not
// portable.
bool is_plain_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

void create_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

}  // namespace

std::filesystem::path choose_data_dir(const DataDirInputs& inputs) {
  if (inputs.program_folder && inputs.portable_marker) return *inputs.program_folder;
  if (inputs.appdata) return path_from_utf8(*inputs.appdata) / "Korrimand";
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (inputs.xdg_data_home && path_from_utf8(*inputs.xdg_data_home).is_absolute()) {
    return path_from_utf8(*inputs.xdg_data_home) / "korrimand";
  }
  // Example: with no APPDATA, XDG_DATA_HOME set to the relative "data" and HOME "/home/a", the
  // result is /home/a/.local/share/korrimand.
  if (inputs.home) return path_from_utf8(*inputs.home) / ".local" / "share" / "korrimand";
  // With none of the variables set, this falls back to the program folder even without the marker.
  return inputs.program_folder.value_or(".");
}

DataDirInputs current_data_dir_inputs() {
  DataDirInputs inputs;
  inputs.program_folder = program_folder();
  inputs.portable_marker = inputs.program_folder && is_plain_file(*inputs.program_folder / "portable.txt");
  inputs.appdata = platform::environment_variable("APPDATA");
  inputs.xdg_data_home = platform::environment_variable("XDG_DATA_HOME");
  inputs.home = platform::environment_variable("HOME");
  return inputs;
}

std::filesystem::path data_dir() {
  auto folder = choose_data_dir(current_data_dir_inputs());
  create_folder(folder);
  return folder;
}

// Checks the marker directly, without the environment lookups that current_data_dir_inputs makes.
bool is_portable() {
  const auto folder = program_folder();
  return folder && is_plain_file(*folder / "portable.txt");
}

std::filesystem::path profiles_dir() {
  auto folder = data_dir() / "profiles";
  create_folder(folder);
  return folder;
}

}  // namespace korrimand
