#pragma once
// The drawing surface of every face, backdrop and strip picture, and the colour arithmetic the deck's
// look is built from. Plain values: a canvas is owned by whoever holds it and is not thread-safe.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "picture/image.h"
#include "profile/profile_rules.h"

namespace korrimand {

/// Width x height pixels, 3 bytes each (red, green, blue), rows top to bottom.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool operator==(const Canvas&) const = default;
};

/// A canvas of the given size filled with one colour; negative sizes count as 0.
[[nodiscard]] Canvas make_canvas(int width, int height, Rgb colour = {});

/// The pixel at (x, y), with the coordinates clamped to the nearest edge; black on an empty canvas.
[[nodiscard]] inline Rgb pixel_at(const Canvas& canvas, int x, int y) {
  if (canvas.width <= 0 || canvas.height <= 0) return {};
  const auto at = (static_cast<std::size_t>(std::clamp(y, 0, canvas.height - 1)) * static_cast<std::size_t>(canvas.width) +
                   static_cast<std::size_t>(std::clamp(x, 0, canvas.width - 1))) * 3;
  return {canvas.pixels[at], canvas.pixels[at + 1], canvas.pixels[at + 2]};
}

/// Sets one pixel; writes outside the canvas are dropped.
inline void set_pixel(Canvas& canvas, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(x)) * 3;
  canvas.pixels[at] = colour.red;
  canvas.pixels[at + 1] = colour.green;
  canvas.pixels[at + 2] = colour.blue;
}

/// Blends `colour` with alpha 0-255 onto the pixel at (x, y); 0 leaves it, 255 replaces it.
void blend_pixel(Canvas& canvas, int x, int y, Rgb colour, int alpha);

/// Fills the whole canvas with one colour.
void fill(Canvas& canvas, Rgb colour);

/// Fills the part of the rectangle that lies on the canvas.
void fill_rect(Canvas& canvas, int x, int y, int width, int height, Rgb colour);

/// The rectangle cut out of `source` at (x, y); reads outside the source are clamped to its edges.
[[nodiscard]] Canvas cut(const Canvas& source, int x, int y, int width, int height);

/// Each channel plus `amount`, saturating at 255.
[[nodiscard]] inline Rgb lighten(Rgb colour, int amount) {
  const auto channel = [amount](int c) { return static_cast<std::uint8_t>(std::clamp(c + amount, 0, 255)); };
  return {channel(colour.red), channel(colour.green), channel(colour.blue)};
}

/// Each channel minus `amount`, floored at 0.
[[nodiscard]] inline Rgb darken(Rgb colour, int amount) { return lighten(colour, -amount); }

/// `pixel` washed toward `colour` by `percent` (0-100; more counts as 100), rounded.
[[nodiscard]] inline Rgb tint_blend(Rgb pixel, Rgb colour, int percent) {
  const int t = std::clamp(percent, 0, 100);
  // The mix of two bytes stays within 0-255, so no clamping is needed.
  const auto mix = [t](int p, int c) { return static_cast<std::uint8_t>((p * (100 - t) + c * t + 50) / 100); };
  return {mix(pixel.red, colour.red), mix(pixel.green, colour.green), mix(pixel.blue, colour.blue)};
}

/// `colour` at alpha 0-255 over `pixel`.
[[nodiscard]] Rgb alpha_blend(Rgb pixel, Rgb colour, int alpha);

/// Black text on light backgrounds (luma above 140), white text on dark ones.
[[nodiscard]] Rgb contrast_colour(Rgb background);

/// The colour of corner and hold marks: the background pushed 70 steps away from its text colour.
[[nodiscard]] Rgb mark_colour(Rgb background);

/// The picture's colours without alpha.
[[nodiscard]] Canvas image_to_canvas(const Image& image);

/// The canvas as an opaque picture.
[[nodiscard]] Image canvas_to_image(const Canvas& canvas);

/// PNG file bytes of the canvas.
[[nodiscard]] Result<std::string> encode_png(const Canvas& canvas);

}  // namespace korrimand
