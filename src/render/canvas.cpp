#include "render/canvas.h"

#include <algorithm>
#include <cstddef>

namespace korrimand {
namespace {

std::size_t offset(const Canvas& canvas, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(x)) * 3;
}

bool on_canvas(const Canvas& canvas, int x, int y) {
  return x >= 0 && y >= 0 && x < canvas.width && y < canvas.height;
}

std::uint8_t channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

Canvas make_canvas(int width, int height, Rgb colour) {
  Canvas canvas;
  canvas.width = std::max(width, 0);
  canvas.height = std::max(height, 0);
  canvas.pixels.resize(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * 3);
  fill(canvas, colour);
  return canvas;
}

Rgb pixel_at(const Canvas& canvas, int x, int y) {
  if (canvas.width <= 0 || canvas.height <= 0) return {};
  const auto at = offset(canvas, std::clamp(x, 0, canvas.width - 1), std::clamp(y, 0, canvas.height - 1));
  return {canvas.pixels[at], canvas.pixels[at + 1], canvas.pixels[at + 2]};
}

void set_pixel(Canvas& canvas, int x, int y, Rgb colour) {
  if (!on_canvas(canvas, x, y)) return;
  const auto at = offset(canvas, x, y);
  canvas.pixels[at] = colour.red;
  canvas.pixels[at + 1] = colour.green;
  canvas.pixels[at + 2] = colour.blue;
}

void blend_pixel(Canvas& canvas, int x, int y, Rgb colour, int alpha) {
  if (alpha <= 0 || !on_canvas(canvas, x, y)) return;
  set_pixel(canvas, x, y, alpha_blend(pixel_at(canvas, x, y), colour, alpha));
}

void fill(Canvas& canvas, Rgb colour) {
  for (std::size_t at = 0; at + 2 < canvas.pixels.size(); at += 3) {
    canvas.pixels[at] = colour.red;
    canvas.pixels[at + 1] = colour.green;
    canvas.pixels[at + 2] = colour.blue;
  }
}

void fill_rect(Canvas& canvas, int x, int y, int width, int height, Rgb colour) {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + width, canvas.width);
  const int bottom = std::min(y + height, canvas.height);
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) set_pixel(canvas, column, row, colour);
  }
}

Canvas cut(const Canvas& source, int x, int y, int width, int height) {
  Canvas piece = make_canvas(width, height);
  for (int row = 0; row < piece.height; ++row) {
    for (int column = 0; column < piece.width; ++column) {
      set_pixel(piece, column, row, pixel_at(source, x + column, y + row));
    }
  }
  return piece;
}

Rgb lighten(Rgb colour, int amount) {
  return {channel(colour.red + amount), channel(colour.green + amount), channel(colour.blue + amount)};
}

Rgb darken(Rgb colour, int amount) {
  return {channel(colour.red - amount), channel(colour.green - amount), channel(colour.blue - amount)};
}

Rgb tint_blend(Rgb pixel, Rgb colour, int percent) {
  const int t = std::clamp(percent, 0, 100);
  const auto mix = [t](int p, int c) { return channel((p * (100 - t) + c * t + 50) / 100); };
  return {mix(pixel.red, colour.red), mix(pixel.green, colour.green), mix(pixel.blue, colour.blue)};
}

Rgb alpha_blend(Rgb pixel, Rgb colour, int alpha) {
  if (alpha <= 0) return pixel;
  if (alpha >= 255) return colour;
  const auto mix = [alpha](int p, int c) { return channel((c * alpha + p * (255 - alpha)) / 255); };
  return {mix(pixel.red, colour.red), mix(pixel.green, colour.green), mix(pixel.blue, colour.blue)};
}

Rgb contrast_colour(Rgb background) {
  // Integer luma in thousandths, so 140 on the 0-255 scale is 140000.
  const int luma = 299 * background.red + 587 * background.green + 114 * background.blue;
  return luma > 140000 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

Rgb mark_colour(Rgb background) {
  return contrast_colour(background) == Rgb{0, 0, 0} ? darken(background, 70) : lighten(background, 70);
}

}  // namespace korrimand
