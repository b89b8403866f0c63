#pragma once
// Picture resizing: nearest neighbour for enlarging (keeps pixel art crisp) and a separable 3-lobe
// Lanczos filter for reducing and for photographs. Pure functions, thread-safe.

#include "render/canvas.h"
#include "render/image.h"

namespace korrimand {

/// The picture at the new size, each target pixel taking the source pixel under its centre.
[[nodiscard]] Image resize_nearest(const Image& image, int width, int height);

/// The picture at the new size through a 3-lobe Lanczos filter, widened when reducing so every source
/// pixel counts. Colours are filtered premultiplied by alpha, so transparent pixels lend no colour
/// to their neighbours; edges repeat the border pixel, and overshoot is clamped to 0-255.
[[nodiscard]] Image resize_lanczos(const Image& image, int width, int height);
[[nodiscard]] Canvas resize_lanczos(const Canvas& canvas, int width, int height);

}  // namespace korrimand
