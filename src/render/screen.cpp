/*
 * Turns a profile's screen setting into a 320 x 240 backdrop and cuts pieces from it for the
 * renderer. build_backdrop parses the colour and loads the picture. make_backdrop fills the canvas
 * with the colour and paints the tinted, cover-fitted picture over the tile rows only. cover_fit
 * resamples just the centred screen-sized window. slot_piece, empty_slot_face and
 * screen_background then cut the same Backdrop, so anything drawn at run time lines up with what
 * surrounds it.
 */
#include "render/screen.h"

#include <algorithm>
#include <cmath>

#include "base/utf8_path.h"
#include "render/resample.h"

namespace korrimand {

Result<Canvas> cover_fit(const Image& picture, int width, int height) {
  // A picture with no pixels gives a canvas of the requested size instead of dividing by zero in
  // the scale below.
  if (picture.width <= 0 || picture.height <= 0) return make_canvas(width, height);
  // The larger ratio makes the picture reach the target on both axes; e.g. 640x240 onto 320x240
  // gives max(0.5, 1.0) = 1.0, so the picture stays 640x240 and the window takes columns 160-479.
  const double scale = std::max(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  // Rounding could leave a side one pixel short of the target, so it is raised back to the target
  // and the window always fits inside.
  const double scaled_width = std::max<double>(width, std::round(picture.width * scale));
  const double scaled_height = std::max<double>(height, std::round(picture.height * scale));
  // Checked while still double, before the int casts below, so a side beyond int range is never
  // cast.
  if (scaled_width > max_fitted_side || scaled_height > max_fitted_side) {
    return fail("a picture of {}x{} pixels is too narrow to cover the screen", picture.width, picture.height);
  }
  const auto whole_width = static_cast<int>(scaled_width);
  const auto whole_height = static_cast<int>(scaled_height);
  // Only the window is resampled: a long thin picture would otherwise grow into gigabytes first.
  const ResizeWindow window{(whole_width - width) / 2, (whole_height - height) / 2, width, height};
  // The offsets halve the surplus and round down, so an odd surplus leaves the extra column or row
  // on the right or bottom.
  return image_to_canvas(resize_lanczos_window(picture, whole_width, whole_height, window));
}

// The canvas keeps the plain colour wherever no picture is painted, while `image` keeps the
// untinted fit for slot_piece to tint itself.
Result<Backdrop> make_backdrop(Rgb colour, bool colour_given, const Image* picture, int tint, int cols, int rows) {
  Backdrop backdrop;
  backdrop.cols = cols;
  backdrop.rows = rows;
  backdrop.colour = colour;
  backdrop.colour_given = colour_given;
  backdrop.tint = std::clamp(tint, 0, 100);
  backdrop.canvas = make_canvas(screen_width, screen_height, colour);
  if (picture != nullptr) {
    auto fitted = cover_fit(*picture, screen_width, screen_height);
    // A cover_fit failure is passed on without added context; build_backdrop adds the path.
    if (!fitted) return fail(std::move(fitted.error()));
    backdrop.image = std::move(*fitted);
    for (int y = 0; y < strip_top; ++y) {
      for (int x = 0; x < screen_width; ++x) {
        set_pixel(backdrop.canvas, x, y, tint_blend(pixel_at(*backdrop.image, x, y), colour, backdrop.tint));
      }
    }
  }
  // The strip never shows the picture: the deck draws its readings over the plain colour.
  fill_rect(backdrop.canvas, 0, strip_top, screen_width, screen_height - strip_top, colour);
  return backdrop;
}

Result<std::optional<Backdrop>> build_backdrop(const std::optional<ScreenSpec>& screen,
                                               const std::filesystem::path& profiles_folder, int cols, int rows) {
  // An empty optional means the profile names no screen; screen_background then uses the default
  // colour.
  if (!screen || (screen->color.empty() && screen->image.empty())) return std::optional<Backdrop>();
  Rgb colour = default_screen_colour;
  if (!screen->color.empty()) {
    const auto parsed = context(parse_colour(screen->color), "screen colour");
    if (!parsed) return fail(parsed.error());
    colour = *parsed;
  }
  // colour_given records whether the profile named a colour, which the colour value alone cannot
  // show when it equals the default.
  if (screen->image.empty()) return make_backdrop(colour, !screen->color.empty(), nullptr, screen->tint, cols, rows);
  const auto path = picture_path(profiles_folder, screen->image);
  auto loaded = context(load_image(path), "loading background {}", utf8_of(path));
  if (!loaded) return fail(loaded.error());
  return context(make_backdrop(colour, !screen->color.empty(), &*loaded, screen->tint, cols, rows),
                 "fitting background {}", utf8_of(path));
}

// Hands over the untinted cut with the tint separately, unlike empty_slot_face, which cuts the
// already tinted canvas.
std::optional<BackdropPiece> slot_piece(const Backdrop& backdrop, int slot) {
  if (!backdrop.image) return std::nullopt;
  const TileRect rect = tile_rect(backdrop.cols, backdrop.rows, slot);
  return BackdropPiece{cut(*backdrop.image, rect.x, rect.y, rect.width, rect.height), backdrop.tint};
}

Canvas empty_slot_face(const Backdrop& backdrop, int slot) {
  const TileRect rect = tile_rect(backdrop.cols, backdrop.rows, slot);
  Canvas face = cut(backdrop.canvas, rect.x, rect.y, rect.width, rect.height);
  draw_gutter(face);
  return face;
}

Canvas screen_background(const std::optional<Backdrop>& backdrop, int x, int y, int width, int height) {
  if (!backdrop) return make_canvas(width, height, default_screen_colour);
  return cut(backdrop->canvas, x, y, width, height);
}

}  // namespace korrimand
