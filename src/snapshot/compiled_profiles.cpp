/*
 * Loads the profiles folder and the settings, takes one compile-options snapshot, and compiles
 * with the settings' grid columns and rows. The returned lift comes from that same snapshot, so
 * the badge and palette match the compiled faces. Load and compile errors pass through unchanged,
 * and report only toggles the logging.
 */
#include "snapshot/compiled_profiles.h"

#include "base/utf8_path.h"
#include "compile/compiler.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "profile/profiles_folder.h"
#include "snapshot/compile_options.h"

namespace korrimand {

Result<CompiledProfiles> load_and_compile(bool report) {
  const auto folder = profiles_dir();
  auto profiles = load_profiles(folder);
  if (!profiles) return std::unexpected(profiles.error());
  if (report) log_line(fmt::format("{} profile(s) from {}", profiles->size(), utf8_of(folder)));
  const auto settings = load_settings();
  const auto options = current_compile_options();
  auto config = compile(*profiles, folder, settings.grid.cols, settings.grid.rows, options);
  if (!config) return std::unexpected(config.error());
  if (report) {
    log_line(fmt::format("compiled: {} bytes config, {} icon(s), {} PC-side action(s)", config->image.size(),
                         config->icons.size(), config->pc_actions.size()));
  }
  return CompiledProfiles{std::move(*profiles), settings, std::move(*config), options.render.lift};
}

}  // namespace korrimand
