#pragma once
// Picture resizing: nearest neighbour for enlarging (keeps pixel art crisp) and a separable 3-lobe
// Lanczos filter for reducing and for photographs. Pure functions, thread-safe.

#include "render/canvas.h"
#include "picture/image.h"

namespace korrimand {

/// The picture at the new size, each target pixel taking the source pixel under its centre.
[[nodiscard]] Image resize_nearest(const Image& image, int width, int height);

/// The picture at the new size through a 3-lobe Lanczos filter, widened when reducing so every source
/// pixel counts. Colours are filtered premultiplied by alpha, so transparent pixels lend no colour
/// to their neighbours; edges repeat the border pixel, and overshoot is clamped to 0-255.
[[nodiscard]] Image resize_lanczos(const Image& image, int width, int height);

/// A rectangle of a resized picture, in the resized picture's pixels.
struct ResizeWindow {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// The window of the picture resized to width x height through the same filter: the pixels of
/// `resize_lanczos` cut to the window, with work and memory that follow the window and the source
/// rows it reads, never the whole resized picture.
[[nodiscard]] Image resize_lanczos_window(const Image& image, int width, int height, const ResizeWindow& window);
[[nodiscard]] Canvas resize_lanczos(const Canvas& canvas, int width, int height);

}  // namespace korrimand
