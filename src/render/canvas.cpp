/*
 * Builds, fills, cuts and blends RGB canvases, picks text and mark colours, and converts canvases
 * to and from RGBA images and PNG bytes. Pixels are stored three bytes each, row by row. fill_rect
 * and cut write bytes directly through offset, while single-pixel work goes through the
 * bounds-checked set_pixel and the clamping pixel_at. fill is fill_rect over the whole canvas, and
 * mark_colour builds on contrast_colour.
 */
#include "render/canvas.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace korrimand {
namespace {

// Byte index of pixel (x, y). Callers must pass coordinates already on the canvas, because nothing
// here checks them.
std::size_t offset(const Canvas& canvas, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(x)) * 3;
}

// Saturates an int to a byte, so a blend result outside 0-255 cannot wrap.
std::uint8_t channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

Canvas make_canvas(int width, int height, Rgb colour) {
  Canvas canvas;
  canvas.width = std::max(width, 0);
  canvas.height = std::max(height, 0);
  canvas.pixels.resize(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * 3);
  // Bytes added by resize are zero, so the fill pass is skipped when the colour equals Rgb{}.
  if (colour != Rgb{}) fill(canvas, colour);
  return canvas;
}

void blend_pixel(Canvas& canvas, int x, int y, Rgb colour, int alpha) {
  // Off-canvas or fully transparent writes return early, so alpha 0 never even reads the pixel.
  if (alpha <= 0 || x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  set_pixel(canvas, x, y, alpha_blend(pixel_at(canvas, x, y), colour, alpha));
}

void fill(Canvas& canvas, Rgb colour) { fill_rect(canvas, 0, 0, canvas.width, canvas.height, colour); }

void fill_rect(Canvas& canvas, int x, int y, int width, int height, Rgb colour) {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  // The rectangle is clipped to the canvas: x = -5 with width 20 on a 10-wide canvas gives left 0
  // and right 10.
  const int right = std::min(x + width, canvas.width);
  const int bottom = std::min(y + height, canvas.height);
  // An empty clip paints nothing, and this includes zero or negative sizes.
  if (left >= right || top >= bottom) return;
  // Paint one row's worth of pixels, then copy it: every face starts with a fill of the whole canvas.
  const auto row_bytes = static_cast<std::size_t>(right - left) * 3;
  std::uint8_t* first = canvas.pixels.data() + offset(canvas, left, top);
  for (std::size_t at = 0; at < row_bytes; at += 3) {
    first[at] = colour.red;
    first[at + 1] = colour.green;
    first[at + 2] = colour.blue;
  }
  // Each later row copies the first row's bytes, which cover the same columns.
  for (int row = top + 1; row < bottom; ++row) std::memcpy(canvas.pixels.data() + offset(canvas, left, row), first, row_bytes);
}

Canvas cut(const Canvas& source, int x, int y, int width, int height) {
  Canvas piece = make_canvas(width, height);
  // An empty source has no edge to clamp to, so the piece stays as make_canvas left it.
  if (source.width <= 0 || source.height <= 0) return piece;
  // Columns that lie on the source are copied a row at a time; the rest read the clamped edge.
  const int inside_left = std::clamp(-x, 0, piece.width);
  const int inside_right = std::clamp(source.width - x, inside_left, piece.width);
  for (int row = 0; row < piece.height; ++row) {
    // Rows above or below the source read its first or last row.
    const int source_row = std::clamp(y + row, 0, source.height - 1);
    for (int column = 0; column < inside_left; ++column) set_pixel(piece, column, row, pixel_at(source, x + column, source_row));
    if (inside_right > inside_left) {
      std::memcpy(piece.pixels.data() + offset(piece, inside_left, row), source.pixels.data() + offset(source, x + inside_left, source_row),
                  static_cast<std::size_t>(inside_right - inside_left) * 3);
    }
    for (int column = inside_right; column < piece.width; ++column) set_pixel(piece, column, row, pixel_at(source, x + column, source_row));
  }
  return piece;
}

Rgb alpha_blend(Rgb pixel, Rgb colour, int alpha) {
  if (alpha <= 0) return pixel;
  if (alpha >= 255) return colour;
  // Integer weighted mean, truncated. For example, colour 255 at alpha 128 over 0 gives
  // 255*128/255 = 128.
  const auto mix = [alpha](int p, int c) { return channel((c * alpha + p * (255 - alpha)) / 255); };
  return {mix(pixel.red, colour.red), mix(pixel.green, colour.green), mix(pixel.blue, colour.blue)};
}

Rgb contrast_colour(Rgb background) {
  // Integer luma in thousandths, so 140 on the 0-255 scale is 140000.
  const int luma = 299 * background.red + 587 * background.green + 114 * background.blue;
  // The weights sum to 1000, so a grey of 128 gives 128000 and white text, while a grey of 150
  // gives 150000 and black text.
  return luma > 140000 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

Rgb mark_colour(Rgb background) {
  // A light background, which takes black text, gets a mark 70 steps darker; a dark one gets a
  // mark 70 steps lighter, with each channel saturating.
  return contrast_colour(background) == Rgb{0, 0, 0} ? darken(background, 70) : lighten(background, 70);
}

Canvas image_to_canvas(const Image& image) {
  Canvas canvas = make_canvas(image.width, image.height);
  // Copies red, green and blue of each four-byte RGBA pixel and drops the alpha byte.
  for (std::size_t pixel = 0; pixel * 4 + 3 < image.rgba.size(); ++pixel) {
    std::memcpy(canvas.pixels.data() + pixel * 3, image.rgba.data() + pixel * 4, 3);
  }
  return canvas;
}

Image canvas_to_image(const Canvas& canvas) {
  Image image{canvas.width, canvas.height, {}};
  image.rgba.resize(canvas.pixels.size() / 3 * 4);
  for (std::size_t pixel = 0; pixel * 3 + 2 < canvas.pixels.size(); ++pixel) {
    std::memcpy(image.rgba.data() + pixel * 4, canvas.pixels.data() + pixel * 3, 3);
    // Every pixel gets alpha 255, so the image is fully opaque.
    image.rgba[pixel * 4 + 3] = 255;
  }
  return image;
}

Result<std::string> encode_png(const Canvas& canvas) {
  // The packed RGB rows go to the encoder unchanged.
  return encode_png_rgb(canvas.width, canvas.height, canvas.pixels);
}

}  // namespace korrimand
