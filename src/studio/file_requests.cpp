/*
 * Turns each kind of file request into a dialog title and filter, asks through the app's chooser,
 * and sends the chosen path to the firmware write, package opening or picture handlers. When the
 * chooser itself fails, a PathPrompt keeps the request, and use_typed_path later sends the typed
 * path through the same route.
 */
#include "studio/file_requests.h"

#include <system_error>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "studio/device_menu.h"
#include "studio/session.h"
#include "studio/stage_edits.h"

namespace korrimand::studio {

FileQuestion file_question(FilePurpose purpose) {
  switch (purpose) {
    case FilePurpose::firmware:
      return {"Choose a firmware image", {"Firmware image (*.hex)", {"*.hex"}}};
    case FilePurpose::package:
      return {"Choose a package", {"Korrimand package (*.korrimand)", {"*.korrimand"}}};
    case FilePurpose::tile_picture:
    case FilePurpose::backdrop_picture:
      break;
  }
  // Tile and backdrop pictures share this one image filter.
  return {"Choose an image", {"Images (PNG, JPG, GIF, BMP, ICO)", {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.ico"}}};
}

void ask_for_file(StudioApp& app, const FileRequest& request) {
  const auto question = file_question(request.purpose);
  auto chosen = app.device_menu.choose_file(question.title, question.filter);
  // A failing chooser means no desktop dialog, so Studio's own path field asks with the same
  // request.
  if (!chosen) {
    app.device_menu.path_prompt = PathPrompt{request, {}};
    return;
  }
  // An empty answer is a cancelled dialog; nothing happens.
  if (!*chosen) return;
  if (auto used = use_chosen_file(app, request, **chosen); !used) set_status(app, StatusKind::error, used.error().render());
}

Status use_chosen_file(StudioApp& app, const FileRequest& request, const std::filesystem::path& file) {
  switch (request.purpose) {
    case FilePurpose::firmware:
      start_firmware_write(app, file);
      // The firmware write and both picture cases report their own outcome, so only a package can
      // fail here.
      return {};
    case FilePurpose::package:
      return open_package_file(app, file);
    case FilePurpose::tile_picture:
      browsed_picture_for_tile(app, TileSlot{request.page, request.tile}, file);
      return {};
    case FilePurpose::backdrop_picture:
      browsed_picture_for_backdrop(app, file);
      return {};
  }
  return {};
}

void use_typed_path(StudioApp& app, const std::filesystem::path& file) {
  auto& prompt = app.device_menu.path_prompt;
  if (!prompt) return;
  std::error_code error;
  // The error_code overload returns false for an unreadable path instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) {
    prompt->failure = fmt::format("there is no file at {}", utf8_of(file));
    return;
  }
  // Copied because use_chosen_file gets the whole app and could change the prompt this reference
  // points into.
  const auto request = prompt->request;
  if (auto used = use_chosen_file(app, request, file); !used) {
    prompt->failure = used.error().render();
    return;
  }
  // The field closes only once the file was used.
  prompt.reset();
}

}  // namespace korrimand::studio
