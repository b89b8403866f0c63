#pragma once
// Discs, rings and thick strokes for the round pictures (the dial, the arc gauge), painted where a
// pixel's centre falls inside the shape; smooth edges come from drawing large and reducing.

#include <algorithm>
#include <numbers>

#include "render/canvas.h"

namespace korrimand {

struct Point {
  double x = 0;
  double y = 0;
};

/// The angle of (dx, dy) from a centre, clockwise from twelve o'clock (screen y grows downward),
/// in [0, 2 pi).
[[nodiscard]] double clockwise_angle(double dx, double dy);

/// The point at `radius` from `centre` at a clockwise angle from twelve o'clock.
[[nodiscard]] Point on_circle(Point centre, double radius, double angle);

/// Paints every pixel of the box [left, right) x [top, bottom) whose centre satisfies `inside`.
template <typename Inside>
void paint_where(Canvas& canvas, int left, int top, int right, int bottom, Rgb colour, Inside inside) {
  for (int y = std::max(top, 0); y < std::min(bottom, canvas.height); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, canvas.width); ++x) {
      if (inside(Point{x + 0.5, y + 0.5})) set_pixel(canvas, x, y, colour);
    }
  }
}

/// A filled disc.
void paint_disc(Canvas& canvas, Point centre, double radius, Rgb colour);

/// A segment `width` thick with rounded ends.
void paint_stroke(Canvas& canvas, Point a, Point b, double width, Rgb colour);

/// The canvas enlarged `factor` times, each pixel repeated.
[[nodiscard]] Canvas enlarge_nearest(const Canvas& canvas, int factor);

}  // namespace korrimand
