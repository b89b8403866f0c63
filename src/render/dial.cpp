/*
 * Draws the strip's round dial. make_dial_face cuts the backdrop under the dial's place, enlarges
 * it four times and paints the rim and face; it then paints the hour ticks on a copy.
 * draw_clock_dial and draw_ring_dial each copy one of those large canvases and paint hands or the
 * ring on it. reduce_to_place then shrinks the result with Lanczos and puts the backdrop back
 * outside the circle. meeting_ring decides which ring, if any, a meeting shows at a given moment.
 */
#include "render/dial.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/resample.h"
#include "render/shapes.h"

namespace korrimand {
namespace {

// Radii and widths below are in pixels of the 176 x 176 large canvas, whose centre is at 88.
constexpr int dial_scale = 4;
constexpr int large_size = dial_size * dial_scale;
constexpr Point dial_centre{large_size / 2.0, large_size / 2.0};
// One full turn in radians; hands and ring are placed by fractions of it.
constexpr double turn = 2 * std::numbers::pi;

constexpr Rgb rim_outer{0xC4, 0x9E, 0x56};
constexpr Rgb rim_inner{0x74, 0x58, 0x26};
constexpr Rgb face_colour{0x12, 0x14, 0x1C};
constexpr Rgb major_tick{0xE0, 0xE6, 0xF2};
constexpr Rgb minor_tick{0x70, 0x78, 0x86};
constexpr Rgb hand_colour{0xEE, 0xF2, 0xFF};
constexpr Rgb orange{0xFF, 0x8A, 0x3D};
constexpr Rgb meeting_green{0x00, 0xF4, 0xB0};

// A hand reaches from `from` (negative: behind the centre) to `to` along its angle.
void paint_hand(Canvas& canvas, double angle, double from, double to, double width, Rgb colour) {
  // Both ends lie on one line through the centre, so a negative `from` draws a short tail past it.
  paint_stroke(canvas, on_circle(dial_centre, from, angle), on_circle(dial_centre, to, angle), width, colour);
}

// Reduced to the place's size; beyond 22.3 pixels from the middle the backdrop shows, so it looks round.
Canvas reduce_to_place(const DialFace& face, const Canvas& large) {
  Canvas dial = resize_lanczos(large, dial_size, dial_size);
  const double middle = dial_size / 2.0;
  for (int y = 0; y < dial_size; ++y) {
    for (int x = 0; x < dial_size; ++x) {
      // After reduction the rim's radius is 87 / 4 = 21.75 pixels. The 22.3 cutoff keeps its
      // smoothed edge and restores only the backdrop beyond it.
      if (std::hypot(x + 0.5 - middle, y + 0.5 - middle) > 22.3) set_pixel(dial, x, y, pixel_at(face.under, x, y));
    }
  }
  return dial;
}

}  // namespace

std::optional<DialRing> meeting_ring(std::int64_t start, std::int64_t end, std::int64_t now) {
  // Example: for start 1000 and end 4600 there is no ring before 400 and none from 4600 on.
  if (now < start - meeting_ring_lead || now >= end) return std::nullopt;
  // The countdown falls from 1 at start - 600 toward 0 at the start; at now = 700 it is 300 / 600
  // = 0.5.
  if (now < start) return DialRing{orange, static_cast<double>(start - now) / meeting_ring_lead};
  // Keeps a meeting of zero or negative length from dividing by zero.
  const auto length = std::max<std::int64_t>(end - start, 1);
  // The green ring shrinks from 1 at the start toward 0 at the end; halfway through a one-hour
  // meeting it is 0.5.
  return DialRing{meeting_green, static_cast<double>(end - now) / static_cast<double>(length)};
}

DialFace make_dial_face(const Canvas& under) {
  // The unscaled backdrop is kept so reduce_to_place can restore the corners.
  DialFace face{cut(under, 0, 0, dial_size, dial_size), {}, {}};
  face.large = enlarge_nearest(face.under, dial_scale);
  // Painted from outside in, the three discs leave a 4-pixel light rim, a 3-pixel dark ring and a
  // face of radius 80.
  paint_disc(face.large, dial_centre, 87, rim_outer);
  paint_disc(face.large, dial_centre, 83, rim_inner);
  paint_disc(face.large, dial_centre, 80, face_colour);
  face.ticks = face.large;
  // Hours 0, 3, 6 and 9 get long, wide, bright ticks from radius 60. The other hours get short,
  // thin ticks from 69, and all ticks end at 76.
  for (int hour = 0; hour < 12; ++hour) {
    const bool major = hour % 3 == 0;
    paint_hand(face.ticks, hour * turn / 12, major ? 60 : 69, 76, major ? 7 : 3, major ? major_tick : minor_tick);
  }
  return face;
}

Canvas draw_clock_dial(const DialFace& face, ClockTime time) {
  Canvas large = face.ticks;
  // The hour hand moves with the minutes: 15:30 gives (3 + 0.5) / 12 ≈ 0.29 of a turn.
  const double hour_turns = (time.hour % 12 + time.minute / 60.0) / 12;
  const double minute_turns = (time.minute + time.second / 60.0) / 60;
  paint_hand(large, hour_turns * turn, -8, 44, 9, hand_colour);
  paint_hand(large, minute_turns * turn, -10, 66, 6, hand_colour);
  // The second hand takes whole seconds only, so it steps once per second.
  paint_hand(large, time.second / 60.0 * turn, -16, 74, 3, orange);
  // An orange hub with a face-coloured dot covers the point where the hands cross.
  paint_disc(large, dial_centre, 7, orange);
  paint_disc(large, dial_centre, 3, face_colour);
  return reduce_to_place(face, large);
}

Canvas draw_ring_dial(const DialFace& face, DialRing ring) {
  Canvas large = face.large;
  const double lit = ring.fraction * turn;
  // Lights the band between radii 56 and 72, at every pixel whose clockwise_angle is at most the
  // lit angle.
  paint_where(large, 0, 0, large_size, large_size, ring.colour, [&](Point p) {
    const double dx = p.x - dial_centre.x;
    const double dy = p.y - dial_centre.y;
    const double squared = dx * dx + dy * dy;
    return squared >= 56 * 56 && squared <= 72 * 72 && clockwise_angle(dx, dy) <= lit;
  });
  return reduce_to_place(face, large);
}

}  // namespace korrimand
