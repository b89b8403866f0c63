#pragma once
// Backdrops: a profile's `screen` made into a full-screen picture, cut into the pieces that tiles
// are drawn over, into the faces of empty slots, and into what lies under the pictures painted at
// run time, so they match what is around them.

#include <filesystem>
#include <optional>

#include "base/error.h"
#include "profile/grid.h"
#include "profile/profile.h"
#include "render/canvas.h"
#include "render/face.h"
#include "picture/image.h"

namespace korrimand {

/// The panel: the tile area on top (rows 0-191), the status strip below (rows 192-239).
inline constexpr int screen_width = 320;
inline constexpr int screen_height = 240;
inline constexpr int strip_top = 192;

/// The screen colour of a profile that names none.
inline constexpr Rgb default_screen_colour{0x28, 0x2C, 0x38};

/// A profile's backdrop, built for one grid.
struct Backdrop {
  Canvas canvas;                ///< 320 x 240: the tinted picture or the plain colour; the strip rows plain
  std::optional<Canvas> image;  ///< 320 x 240: the fitted picture before tinting, when there is one
  int cols = 4;
  int rows = 3;
  Rgb colour = default_screen_colour;
  bool colour_given = false;
  int tint = 0;  ///< 0-100
};

/// The longest side a picture may be scaled to while it is fitted (sizes are ints); only a picture
/// a few pixels across and about a million long reaches it.
inline constexpr double max_fitted_side = 1 << 28;

/// The picture scaled with its aspect kept until it covers width x height (Lanczos), then its
/// centred window of that size, without alpha. Fails for a picture whose scaled size passes
/// `max_fitted_side`.
[[nodiscard]] Result<Canvas> cover_fit(const Image& picture, int width, int height);

/// The backdrop of a screen colour and an optional decoded picture; fails as `cover_fit`.
[[nodiscard]] Result<Backdrop> make_backdrop(Rgb colour, bool colour_given, const Image* picture, int tint, int cols,
                                     int rows);

/// The backdrop of a profile's `screen`, or nothing when it names neither a colour nor a picture.
/// Fails with "screen colour" over a bad colour, and with "loading background {path}" over the
/// reason when the picture cannot be read or decoded.
[[nodiscard]] Result<std::optional<Backdrop>> build_backdrop(const std::optional<ScreenSpec>& screen,
                                                             const std::filesystem::path& profiles_folder, int cols,
                                                             int rows);

/// The slot's cut of the backdrop picture with the tint; nothing when the backdrop has no picture.
[[nodiscard]] std::optional<BackdropPiece> slot_piece(const Backdrop& backdrop, int slot);

/// The face of a slot without a tile face: its cut of the screen canvas inside a black gutter.
[[nodiscard]] Canvas empty_slot_face(const Backdrop& backdrop, int slot);

/// The backdrop cut to the rectangle, or the rectangle in the default screen colour without one (a
/// profile that names no screen).
[[nodiscard]] Canvas screen_background(const std::optional<Backdrop>& backdrop, int x, int y, int width, int height);

}  // namespace korrimand
