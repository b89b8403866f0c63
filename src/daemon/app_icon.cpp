/*
 * Shows the icon of the program in front at the strip's left end and takes the accent colour from
 * it. Both go through the app_icons cache, keyed by application_identity. entry_maker supplies a
 * builder that renders the icon over the backdrop beneath its place, for the cache to use when it
 * needs an entry. app_icon_step sets icon_drawn only after an upload succeeds, so a refused upload
 * is tried again on the next tick.
 */
#include "daemon/app_icon.h"

#include <variant>

#include "base/utf8_path.h"
#include "home/log.h"
#include "platform/window_icon.h"
#include "render/app_icon.h"
#include "render/screen.h"

namespace korrimand::daemon {
namespace {

constexpr link::Rect icon_place{app_icon_x, app_icon_y, app_icon_size, app_icon_size};

AppIconMaker entry_maker(const DaemonState& state, const Foreground& front) {
  // Captures state and front by reference, so the builder may run only while both are alive.
  return [&] {
    const auto under = screen_background(state.backdrop, app_icon_x, app_icon_y, app_icon_size, app_icon_size);
    return make_app_icon_entry(front_icon(front.image_path), front.process, under, state.compiled.lift);
  };
}

}  // namespace

std::optional<Image> front_icon(std::string_view image_path) {
  auto found = platform::front_window_icon(image_path);
  if (!found) return std::nullopt;
  // The platform returns either raw pixels, which are moved into the Image without decoding, or a
  // file to load.
  if (auto* pixels = std::get_if<platform::IconPixels>(&*found)) {
    return Image{pixels->width, pixels->height, std::move(pixels->rgba)};
  }
  const auto& file = std::get<std::filesystem::path>(*found);
  auto decoded = load_image(file);
  // A file that fails to decode is logged and treated like having no icon.
  if (!decoded) {
    log_line(fmt::format("application icon {}: {}", utf8_of(file), decoded.error()));
    return std::nullopt;
  }
  return std::move(*decoded);
}

void read_application_colour(DaemonState& state, const std::optional<Foreground>& front) {
  state.application_colour =
      front ? app_accent(state.app_icons, application_identity(*front), entry_maker(state, *front)) : std::nullopt;
}

void app_icon_step(DaemonState& state, const std::optional<Foreground>& front) {
  if (!front || state.drawing_budget <= 0) return;
  const auto& identity = application_identity(*front);
  if (state.icon_drawn == identity) return;
  const auto& entry = app_icon(state.app_icons, identity, entry_maker(state, *front));
  if (link::upload_region(*state.link, icon_place, entry.picture, state.app_icon_cache, state.drawing_budget)) {
    state.icon_drawn = identity;
  }
}

}  // namespace korrimand::daemon
