/*
 * Builds the StudioApp that exists before the first frame. Settings are read first, since the grid
 * shape comes from them; then come the profiles padded to that grid, the user library, the package
 * registry and the device menu, and finally a first status line. Read failures are kept as errors
 * instead of stopping start-up. A profile list that ends up empty falls back to the first starter
 * profile.
 */
#include "studio/studio_start.h"

#include <fmt/format.h>

#include "home/log.h"
#include "packages/registry.h"
#include "studio/device_menu.h"
#include "profile/library.h"
#include "profile/profile_json.h"
#include "profile/profiles_folder.h"
#include "profile/starters.h"
#include "studio/session.h"

namespace korrimand::studio {
namespace {

Profile builtin_default_profile() {
  auto profile = profile_from_json(starter_profiles().front().text);
  // The starter text is checked when the program is built; failing here is a broken build.
  if (!profile) {
    log_line(fmt::format("the built-in default profile is not valid: {}", profile.error()));
    // Logs the parse error before aborting, so the reason outlives the process.
    std::abort();
  }
  return std::move(*profile);
}

void read_profiles(StudioApp& app) {
  auto profiles = load_profiles(app.profiles_folder);
  if (profiles) {
    app.profiles = std::move(*profiles);
  } else {
    app.load_error = profiles.error().render();
  }
  // Whether the folder failed to read or held no profiles, at least one profile exists afterwards.
  if (app.profiles.empty()) app.profiles.push_back(builtin_default_profile());
  // A 5 x 3 grid gives 15 cells: a page of 12 is padded to 15, and a page of 18 is left as it is.
  const auto cells = static_cast<std::size_t>(app.grid.cols * app.grid.rows);
  for (auto& profile : app.profiles) {
    if (profile.pages.empty()) profile.pages.emplace_back(cells);
    // A page written by hand may stop before the grid's last cell; the stage offers every cell.
    for (auto& page : profile.pages) {
      if (page.size() < cells) page.resize(cells);
    }
  }
}

void read_library(StudioApp& app) {
  auto library = load_library(app.profiles_folder);
  if (library) {
    app.user_library = std::move(*library);
  } else {
    app.library_error = library.error().render();
  }
}

void first_status(StudioApp& app) {
  // Only one message is shown, and a profiles error wins over a library error.
  if (app.load_error) {
    set_status(app, StatusKind::error, fmt::format("the profiles folder did not read: {}", *app.load_error));
  } else if (app.library_error) {
    set_status(app, StatusKind::error, fmt::format("{} did not read: {}", library_file_name, *app.library_error));
  } else {
    set_status(app, StatusKind::info, "ready");
  }
}

}  // namespace

StudioApp open_studio(const std::filesystem::path& data_folder, const std::filesystem::path& profiles_folder) {
  StudioApp app;
  app.data_folder = data_folder;
  app.profiles_folder = profiles_folder;
  app.settings = load_settings(data_folder);
  app.grid = app.settings.grid;
  read_profiles(app);
  read_library(app);
  app.registry = build_registry();
  // Runs after every read, so it works on the profiles as loaded, including the added default.
  take_saved_fingerprint(app);
  load_device_menu(app);
  first_status(app);
  return app;
}

}  // namespace korrimand::studio
