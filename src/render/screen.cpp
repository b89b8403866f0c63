#include "render/screen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "render/resample.h"

namespace korrimand {
namespace {

// The current screen: readers copy the pointer under the lock and cut outside it; a writer swaps in
// a whole new screen, never touching one a reader still holds.
struct CurrentScreen {
  std::shared_mutex lock;
  std::shared_ptr<const Canvas> canvas;
  Rgb colour = default_screen_colour;
};

CurrentScreen& current_screen() {
  static CurrentScreen screen;
  return screen;
}

}  // namespace

Canvas cover_fit(const Image& picture, int width, int height) {
  if (picture.width <= 0 || picture.height <= 0) return make_canvas(width, height);
  const double scale = std::max(static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  const int scaled_width = std::max(width, static_cast<int>(std::lround(picture.width * scale)));
  const int scaled_height = std::max(height, static_cast<int>(std::lround(picture.height * scale)));
  const Image scaled = resize_lanczos(picture, scaled_width, scaled_height);
  return cut(image_to_canvas(scaled), (scaled_width - width) / 2, (scaled_height - height) / 2, width, height);
}

Backdrop make_backdrop(Rgb colour, bool colour_given, const Image* picture, int tint, int cols, int rows) {
  Backdrop backdrop;
  backdrop.cols = cols;
  backdrop.rows = rows;
  backdrop.colour = colour;
  backdrop.colour_given = colour_given;
  backdrop.tint = std::clamp(tint, 0, 100);
  backdrop.canvas = make_canvas(screen_width, screen_height, colour);
  if (picture != nullptr) {
    backdrop.image = cover_fit(*picture, screen_width, screen_height);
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
  if (!screen || (screen->color.empty() && screen->image.empty())) return std::optional<Backdrop>();
  Rgb colour = default_screen_colour;
  if (!screen->color.empty()) {
    const auto parsed = context(parse_colour(screen->color), "screen colour");
    if (!parsed) return fail(parsed.error());
    colour = *parsed;
  }
  std::optional<Image> picture;
  if (!screen->image.empty()) {
    const auto path = picture_path(profiles_folder, screen->image);
    auto loaded = context(load_image(path), "loading background {}", path.string());
    if (!loaded) return fail(loaded.error());
    picture = std::move(*loaded);
  }
  return make_backdrop(colour, !screen->color.empty(), picture ? &*picture : nullptr, screen->tint, cols, rows);
}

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

void set_current_screen(std::optional<Canvas> canvas, Rgb colour) {
  std::shared_ptr<const Canvas> shared;
  if (canvas) shared = std::make_shared<const Canvas>(std::move(*canvas));
  CurrentScreen& screen = current_screen();
  const std::unique_lock guard(screen.lock);
  screen.canvas = std::move(shared);
  screen.colour = colour;
}

Canvas screen_background(int x, int y, int width, int height) {
  CurrentScreen& screen = current_screen();
  std::shared_ptr<const Canvas> canvas;
  Rgb colour;
  {
    const std::shared_lock guard(screen.lock);
    canvas = screen.canvas;
    colour = screen.colour;
  }
  if (!canvas) return make_canvas(width, height, colour);
  return cut(*canvas, x, y, width, height);
}

}  // namespace korrimand
