#pragma once
// The round dial at the strip's right end: an analogue clock, or a ring counting down to a meeting
// and through it. Drawn at four times its size and reduced, so its edges are smooth; outside its
// circle it shows the backdrop it sits on.

#include <cstdint>
#include <optional>

#include "render/canvas.h"

namespace korrimand {

/// The dial's place on the panel.
inline constexpr int dial_x = 274;
inline constexpr int dial_y = 194;
inline constexpr int dial_size = 44;

/// Seconds before a meeting's start from which the ring counts down.
inline constexpr std::int64_t meeting_ring_lead = 600;

/// Local time of day for the hands.
struct ClockTime {
  int hour = 0;  ///< 0-23
  int minute = 0;
  int second = 0;
};

/// The meeting ring: lit clockwise from twelve o'clock for `fraction` of a turn.
struct DialRing {
  Rgb colour;
  double fraction = 0;
};

/// The ring for a meeting from `start` to `end` (Unix seconds) at `now`: orange for the last 600
/// seconds before the start, green through the meeting; nothing at any other time.
[[nodiscard]] std::optional<DialRing> meeting_ring(std::int64_t start, std::int64_t end, std::int64_t now);

/// What stays the same from tick to tick: the backdrop under the place (44 x 44) and the rim and
/// face drawn over it at four times the size. Rebuilt when the backdrop or the accent changes.
struct DialFace {
  Canvas under;
  Canvas large;  ///< the rim and the empty face
  Canvas ticks;  ///< the same with the clock's hour ticks, which never move
};

[[nodiscard]] DialFace make_dial_face(const Canvas& under);

/// The clock at the given time.
[[nodiscard]] Canvas draw_clock_dial(const DialFace& face, ClockTime time);

/// The meeting ring alone on the face.
[[nodiscard]] Canvas draw_ring_dial(const DialFace& face, DialRing ring);

}  // namespace korrimand
