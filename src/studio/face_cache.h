#pragma once
// The faces on the stage: each tile drawn by the renderer the compiler uses, turned back from the
// deck's RGB565 into pixels and kept as a texture until the tile, its backdrop or the grid change.
// Owned by the window's thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "render/face.h"
#include "render/screen.h"
#include "studio/studio_app.h"

namespace korrimand::studio {

/// Where textures come from: the window's, or the tests' stand-in.
struct TextureMaker {
  using Create = std::function<void*(int width, int height, std::span<const std::uint8_t> rgba)>;
  Create create;
  std::function<void(void*)> destroy;
  /// For pictures drawn at whole multiples of their size, each pixel a sharp block; a stand-in
  /// without one makes them with `create`.
  Create create_pixels{};
};

/// A texture for a picture of the panel's own pixels, drawn magnified.
[[nodiscard]] void* make_pixel_texture(const TextureMaker& maker, int width, int height,
                                       std::span<const std::uint8_t> rgba);

struct CachedFace {
  TileSpec tile{};
  std::optional<ScreenSpec> screen{};
  GridRaw grid{};
  void* texture = nullptr;  ///< nothing: the slot shows the panel's own colour
  int width = 0;
  int height = 0;
  std::string error{};  ///< why the face could not be drawn
  bool drawn = false;
};

struct CachedBackdrop {
  std::optional<ScreenSpec> screen{};
  GridRaw grid{};
  Result<std::optional<Backdrop>> backdrop{std::nullopt};
  bool built = false;
};

struct FaceCache {
  TextureMaker maker{};
  RenderOptions options{};
  std::map<std::tuple<std::size_t, std::size_t, std::size_t>, CachedFace> faces{};
  std::map<std::size_t, CachedBackdrop> backdrops{};
};

/// The face of a tile of a profile as the deck will show it, drawn again only when it changed.
[[nodiscard]] const CachedFace& face_for(FaceCache& cache, const StudioApp& app, std::size_t profile, std::size_t page,
                                         std::size_t tile);

/// RGBA pixels of a canvas, opaque.
[[nodiscard]] std::vector<std::uint8_t> canvas_rgba(const Canvas& canvas);

/// Releases every texture.
void clear_faces(FaceCache& cache);

}  // namespace korrimand::studio
