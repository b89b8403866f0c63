#pragma once
// Tile faces: every slot with a label, a picture or a live face is drawn here at its slot's exact
// size, then converted to the panel's RAW format. Studio's stage draws its previews with the same
// code, so what Studio shows is what the deck shows. Pure functions of their inputs, the files they
// read and the render options; thread-safe.

#include <filesystem>
#include <optional>

#include "base/error.h"
#include "profile/profile.h"
#include "render/canvas.h"
#include "picture/image.h"
#include "render/raw.h"

namespace korrimand {

/// A slot's cut of the backdrop picture (before tinting) and how strongly the tile's colour washes
/// over it.
struct BackdropPiece {
  Canvas image;
  int tint = 0;  ///< percent; above 100 counts as 100
};

/// What every face depends on beyond its tile: the caller's snapshot of the brightness and
/// hold-mark settings, so rendering reads no process state.
struct RenderOptions {
  int lift = 0;           ///< midtone lift of the RAW conversion, 0-100
  bool hold_mark = true;  ///< mark tiles that have a hold action
};

/// The fill, gutter and bevel that every face starts from, and the background colour that text
/// and marks are chosen against.
struct FaceBase {
  Canvas canvas;
  Rgb background;
};

/// The base of a face: `fill` everywhere, or the piece washed toward `fill` by its tint; a 2-pixel
/// black gutter; a bevel lit from the top left.
[[nodiscard]] FaceBase draw_face_base(Rgb fill, const BackdropPiece* piece, int width, int height);

/// Blackens the 2-pixel border that separates slots on the panel.
void draw_gutter(Canvas& canvas);

/// The two L-shaped corner marks, top left and bottom right.
void draw_corner_marks(Canvas& canvas, Rgb background);

/// The triangle in the top-right corner of a tile that has a hold action.
void draw_hold_mark(Canvas& canvas, Rgb background);

/// The size `width` x `height` takes when scaled to fit the box with its aspect kept (at least 1 x 1).
struct FittedSize {
  int width = 1;
  int height = 1;
};
[[nodiscard]] FittedSize fit_into(int width, int height, int box_width, int box_height);

/// Draws the picture trimmed of transparent margins, fitted into the box and centred at
/// (centre_x, centre_y), blended by its alpha. Enlarging repeats pixels; reducing uses Lanczos.
void draw_fitted_picture(Canvas& canvas, const Image& picture, int box_width, int box_height, int centre_x,
                         int centre_y);

/// The face of a tile without a live face, from its parsed colour and its decoded picture.
[[nodiscard]] Canvas draw_static_face(const TileSpec& tile, Rgb fill, const Image* picture,
                                      const BackdropPiece* piece, int width, int height, bool hold_mark);

/// The stand-in for a live face until the daemon paints the real one: label on top, "--" below.
[[nodiscard]] Canvas draw_placeholder_face(const TileSpec& tile, Rgb fill, const BackdropPiece* piece, int width,
                                           int height, bool hold_mark);

/// True when the tile's hold does something.
[[nodiscard]] bool has_hold(const TileSpec& tile);

/// Whether the tile draws a face of its own (a label, a picture or a live face) rather than leaving
/// its slot to the backdrop or to nothing.
[[nodiscard]] bool draws_own_face(const TileSpec& tile);

/// What a static face reads before it draws: its colour and its decoded picture.
struct FaceSources {
  Rgb fill;
  std::optional<Image> picture;
};

/// The colour and picture of a tile without a live face. Fails on a bad `bg` colour and with
/// "loading icon {path}" over the reason when the picture cannot be read or decoded.
[[nodiscard]] Result<FaceSources> read_face_sources(const TileSpec& tile, const std::filesystem::path& profiles_folder);

/// Why `render_face` would refuse the tile, without drawing it; a tile that draws no face of its own
/// and a live face always pass.
[[nodiscard]] Status check_face(const TileSpec& tile, const std::filesystem::path& profiles_folder);

/// The RAW face of a slot whose tile has a label, a picture or a live face: the placeholder for a
/// live face, else the static face. Fails on a bad `bg` colour (static faces only) and with
/// "loading icon {path}" over the reason when the picture cannot be read or decoded.
[[nodiscard]] Result<RawBytes> render_face(const TileSpec& tile, const std::filesystem::path& profiles_folder,
                                           const std::optional<BackdropPiece>& piece, int width, int height,
                                           const RenderOptions& options);

}  // namespace korrimand
