/*
 * Keeps one texture per tile of each profile's pages, keyed by profile, page and tile index.
 * face_for compares each cached face with the tile, screen and grid it was drawn from, and only on
 * a difference calls redraw. redraw fetches the profile's backdrop, which is rebuilt only when
 * that screen or the grid changes, draws the slot, converts the canvas to opaque RGBA and makes a
 * texture. Failures are kept as the face's error text. clear_faces destroys every texture and
 * drops both maps, so the next face_for rebuilds from scratch.
 */
#include "studio/face_cache.h"

#include "profile/grid.h"
#include "render/raw.h"

namespace korrimand::studio {
namespace {

const CachedBackdrop& backdrop_for(FaceCache& cache, const StudioApp& app, std::size_t profile) {
  const auto& screen = app.profiles[profile].screen;
  auto& cached = cache.backdrops[profile];
  // A backdrop that failed to build stays cached with its error until the screen or grid changes,
  // so it is not rebuilt every frame.
  if (!cached.built || cached.screen != screen || cached.grid != app.grid) {
    cached = CachedBackdrop{screen, app.grid, build_backdrop(screen, app.profiles_folder, app.grid.cols, app.grid.rows),
                            true};
  }
  return cached;
}

// The same choice the compiler makes for a slot: a drawn face, the backdrop's cut, or nothing.
Result<std::optional<Canvas>> draw_slot(const TileSpec& tile, const std::optional<Backdrop>& backdrop, int slot,
                                        const StudioApp& app, const RenderOptions& options) {
  const auto rect = tile_rect(app.grid.cols, app.grid.rows, slot);
  RawBytes raw;
  // A tile with its own face gets the backdrop's piece for its slot beneath it; a tile without one
  // shows the bare backdrop cut; with no backdrop at all the slot stays empty and needs no
  // texture.
  if (draws_own_face(tile)) {
    const auto piece = backdrop ? slot_piece(*backdrop, slot) : std::nullopt;
    auto drawn = render_face(tile, app.profiles_folder, piece, rect.width, rect.height, options);
    if (!drawn) return std::unexpected(drawn.error());
    raw = std::move(*drawn);
  } else if (backdrop) {
    raw = to_raw(empty_slot_face(*backdrop, slot), options.lift);
  } else {
    return std::optional<Canvas>();
  }
  auto canvas = raw_to_canvas(raw, rect.width, rect.height);
  if (!canvas) return std::unexpected(canvas.error());
  return std::optional<Canvas>(std::move(*canvas));
}

void redraw(FaceCache& cache, CachedFace& face, const StudioApp& app, std::size_t profile, std::size_t tile) {
  // The old texture is released first, so a face drawn again never leaks the one it replaces.
  if (face.texture) cache.maker.destroy(face.texture);
  face.texture = nullptr;
  face.error.clear();
  // Marked drawn even when drawing fails, so a broken face is retried only after its tile, screen
  // or grid changes.
  face.drawn = true;
  const auto& backdrop = backdrop_for(cache, app, profile).backdrop;
  if (!backdrop) {
    face.error = backdrop.error().render();
    return;
  }
  // The tile's index within its page is used as its slot on the grid.
  auto canvas = draw_slot(face.tile, *backdrop, static_cast<int>(tile), app, cache.options);
  if (!canvas) {
    face.error = canvas.error().render();
  } else if (*canvas) {
    face.width = (*canvas)->width;
    face.height = (*canvas)->height;
    face.texture = make_pixel_texture(cache.maker, face.width, face.height, canvas_rgba(**canvas));
  }
}

}  // namespace

const CachedFace& face_for(FaceCache& cache, const StudioApp& app, std::size_t profile, std::size_t page,
                           std::size_t tile) {
  static const CachedFace nothing{};
  // Out-of-range indices get a shared empty face with no texture, not an entry in the map.
  if (profile >= app.profiles.size() || page >= app.profiles[profile].pages.size()) return nothing;
  const auto& pages = app.profiles[profile].pages;
  if (tile >= pages[page].size()) return nothing;
  auto& face = cache.faces[{profile, page, tile}];
  const auto& spec = pages[page][tile];
  const auto& screen = app.profiles[profile].screen;
  if (face.tile != spec || face.screen != screen || face.grid != app.grid || !face.drawn) {
    face.tile = spec;
    face.screen = screen;
    face.grid = app.grid;
    redraw(cache, face, app, profile, tile);
  }
  return face;
}

void* make_pixel_texture(const TextureMaker& maker, int width, int height, std::span<const std::uint8_t> rgba) {
  // Falls back to the plain create when the maker offers no create_pixels.
  return maker.create_pixels ? maker.create_pixels(width, height, rgba) : maker.create(width, height, rgba);
}

std::vector<std::uint8_t> canvas_rgba(const Canvas& canvas) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(canvas.pixels.size() / 3 * 4);
  // Each 3-byte RGB pixel becomes 4 bytes with alpha 255; six bytes give eight, and a trailing one
  // or two bytes are dropped.
  for (std::size_t at = 0; at + 2 < canvas.pixels.size(); at += 3) {
    rgba.insert(rgba.end(), {canvas.pixels[at], canvas.pixels[at + 1], canvas.pixels[at + 2], 255});
  }
  return rgba;
}

void clear_faces(FaceCache& cache) {
  for (auto& [slot, face] : cache.faces) {
    if (face.texture) cache.maker.destroy(face.texture);
  }
  cache.faces.clear();
  // Backdrops are dropped too, so a cleared cache holds nothing built earlier.
  cache.backdrops.clear();
}

}  // namespace korrimand::studio
