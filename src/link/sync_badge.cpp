/*
 * Draws the sync badge at four times its size and then reduces it. The captured screen under the
 * badge is enlarged into the large canvas, three nested discs make a rim and a face, and either a
 * progress ring with two arrows or a check mark goes on top. Each shape is a per-pixel test on
 * integer coordinates, painted in order so later shapes cover earlier ones, and the Lanczos
 * reduction smooths their edges. sync_look takes the capture that render_sync_badge reads, and
 * draw_sync_badge renders the badge and blits it to its fixed place.
 */
#include "link/sync_badge.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/canvas.h"
#include "render/resample.h"
#include "render/screen.h"

namespace korrimand::link {
namespace {

constexpr int scale = 4;
constexpr int big = badge_size * scale;  // 176
// Pixel-index centre of the large canvas; divided by scale it gives 22, the centre used when the
// corners are put back after the reduction.
constexpr double centre = big / 2.0;      // 88
constexpr Rgb rim_outer{0xC4, 0x9E, 0x56};
constexpr Rgb rim_inner{0x74, 0x58, 0x26};
constexpr Rgb face{0x12, 0x14, 0x1C};
constexpr Rgb progress_colour{0xFF, 0x8A, 0x3D};
constexpr Rgb done_colour{0x00, 0xF4, 0xB0};

struct Point {
  double x;
  double y;
};

double distance_to_segment(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length_squared = dx * dx + dy * dy;
  // t is where p projects onto the segment, clamped to its ends, and a zero-length segment
  // measures to a; for p (5,5) against a (0,0) and b (10,0), t is 0.5 and the distance is 5.
  const double t = length_squared == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length_squared, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

template <typename Inside>
void paint(Canvas& canvas, Rgb colour, Inside inside) {
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (inside(Point{static_cast<double>(x), static_cast<double>(y)})) set_pixel(canvas, x, y, colour);
    }
  }
}

void paint_disc(Canvas& canvas, double radius, Rgb colour) {
  paint(canvas, colour, [radius](Point p) { return std::hypot(p.x - centre, p.y - centre) <= radius; });
}

void paint_strokes(Canvas& canvas, const std::vector<std::pair<Point, Point>>& strokes, double thickness, Rgb colour) {
  paint(canvas, colour, [&](Point p) {
    return std::any_of(strokes.begin(), strokes.end(),
                       [&](const auto& stroke) { return distance_to_segment(p, stroke.first, stroke.second) <= thickness / 2; });
  });
}

// The ring fills clockwise from the top over the given fraction of a turn.
void paint_progress(Canvas& canvas, double progress) {
  paint(canvas, progress_colour, [progress](Point p) {
    const double radius = std::hypot(p.x - centre, p.y - centre);
    // A band 16 large pixels wide, four badge pixels, lying inside the face disc of radius 80.
    if (radius < 56 || radius > 72) return false;
    // atan2 of (dx, -dy) is 0 straight up and a quarter turn to the right, because screen y grows
    // downward; so a progress of 0.5 fills the right half, and 1 or more fills the whole band.
    double turn = std::atan2(p.x - centre, centre - p.y) / (2 * std::numbers::pi);
    if (turn < 0) turn += 1;
    return turn < progress;
  });
  paint_strokes(canvas,
                {{{54, 70}, {118, 70}}, {{118, 70}, {98, 50}}, {{118, 70}, {98, 90}},
                 {{122, 106}, {58, 106}}, {{58, 106}, {78, 86}}, {{58, 106}, {78, 126}}},
                11, progress_colour);
}

}  // namespace

SyncLook sync_look(const std::optional<Backdrop>& backdrop, int lift) {
  return {screen_background(backdrop, badge_x, badge_y, badge_size, badge_size), lift};
}

RawBytes render_sync_badge(std::optional<double> progress, const SyncLook& look) {
  const Canvas& background = look.badge_under;
  Canvas canvas = make_canvas(big, big);
  for (int y = 0; y < big; ++y) {
    for (int x = 0; x < big; ++x) set_pixel(canvas, x, y, pixel_at(background, x / scale, y / scale));
  }
  paint_disc(canvas, 87, rim_outer);
  paint_disc(canvas, 83, rim_inner);
  paint_disc(canvas, 80, face);
  if (progress) {
    paint_progress(canvas, *progress);
  } else {
    paint_strokes(canvas, {{{56, 88}, {78, 112}}, {{78, 112}, {126, 56}}}, 15, done_colour);
  }
  Canvas badge = resize_lanczos(canvas, badge_size, badge_size);
  // Outside its circle the badge is the screen it sits on, so it looks round.
  for (int y = 0; y < badge_size; ++y) {
    for (int x = 0; x < badge_size; ++x) {
      if (std::hypot(x - 22.0, y - 22.0) > 22.3) set_pixel(badge, x, y, pixel_at(background, x, y));
    }
  }
  return to_raw(badge, look.lift);
}

Status draw_sync_badge(Link& link, std::optional<double> progress, const SyncLook& look) {
  const auto raw = render_sync_badge(progress, look);
  return blit(link, badge_x, badge_y, badge_size, badge_size, raw);
}

}  // namespace korrimand::link
