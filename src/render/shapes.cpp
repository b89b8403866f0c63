/*
 * Geometry for the round pictures. Angles are measured clockwise from twelve o'clock with y
 * growing downward. The disc and stroke painters each compute a bounding box and pass a
 * pixel-centre test to paint_where, which clips the box to the canvas. enlarge_nearest lets a
 * caller copy existing pixels to a multiple of their size, draw at that size, and reduce
 * afterwards.
 */
#include "render/shapes.h"

#include <algorithm>
#include <cmath>

namespace korrimand {

double clockwise_angle(double dx, double dy) {
  // Swapping the atan2 arguments puts zero straight up and turns clockwise: (1, 0) gives pi/2 and
  // (0, 1) gives pi, while the left half comes out negative, so (-1, 0) gives -pi/2 before the
  // wrap to 3pi/2.
  const double angle = std::atan2(dx, -dy);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

Point on_circle(Point centre, double radius, double angle) {
  // The inverse of clockwise_angle: x follows sin, and y subtracts cos because screen y grows
  // downward.
  return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

namespace {

// Squared, so the painting loops need no square root per pixel.
double squared_distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_squared = dx * dx + dy * dy;
  // The projection is clamped to [0, 1] so points beyond either end measure to the nearer
  // endpoint, which gives the rounded caps; a zero-length segment is a single point at a.
  const double t = length_squared == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared, 0.0, 1.0);
  const double off_x = p.x - (a.x + t * dx);
  const double off_y = p.y - (a.y + t * dy);
  return off_x * off_x + off_y * off_y;
}

}  // namespace

void paint_disc(Canvas& canvas, Point centre, double radius, Rgb colour) {
  const auto left = static_cast<int>(std::floor(centre.x - radius));
  const auto top = static_cast<int>(std::floor(centre.y - radius));
  // One is added because paint_where's right and bottom are exclusive.
  const auto right = static_cast<int>(std::ceil(centre.x + radius)) + 1;
  const auto bottom = static_cast<int>(std::ceil(centre.y + radius)) + 1;
  paint_where(canvas, left, top, right, bottom, colour,
              [&](Point p) { return (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y) <= radius * radius; });
}

void paint_stroke(Canvas& canvas, Point a, Point b, double width, Rgb colour) {
  const double half = width / 2;
  const auto left = static_cast<int>(std::floor(std::min(a.x, b.x) - half));
  const auto top = static_cast<int>(std::floor(std::min(a.y, b.y) - half));
  const auto right = static_cast<int>(std::ceil(std::max(a.x, b.x) + half)) + 1;
  const auto bottom = static_cast<int>(std::ceil(std::max(a.y, b.y) + half)) + 1;
  paint_where(canvas, left, top, right, bottom, colour,
              [&](Point p) { return squared_distance_to_segment(p, a, b) <= half * half; });
}

Canvas enlarge_nearest(const Canvas& canvas, int factor) {
  Canvas big = make_canvas(canvas.width * factor, canvas.height * factor);
  for (int y = 0; y < big.height; ++y) {
    // Each big pixel maps back by integer division; with factor 4, big columns 0-3 all read source
    // column 0. A factor of 0 gives an empty canvas, and the loop never divides.
    for (int x = 0; x < big.width; ++x) set_pixel(big, x, y, pixel_at(canvas, x / factor, y / factor));
  }
  return big;
}

}  // namespace korrimand
