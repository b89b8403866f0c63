#include "daemon/dial.h"

#include "base/clock.h"
#include "platform/system.h"
#include "render/dial.h"
#include "render/raw.h"
#include "render/screen.h"

namespace korrimand::daemon {
namespace {

// The ring counts down to the next meeting and through it; the clock shows at other times.
Canvas draw_dial(const DaemonState& state) {
  const auto unix_now = unix_seconds_now();
  if (state.meeting) {
    if (const auto ring = meeting_ring(state.meeting->start, state.meeting->end, unix_now)) {
      return draw_ring_dial(*state.dial_face, *ring);
    }
  }
  const auto now = platform::local_time_now();
  return draw_clock_dial(*state.dial_face, ClockTime{now.hour, now.minute, now.second});
}

}  // namespace

void dial_step(DaemonState& state) {
  if (state.dial_held_until && Clock::now() < *state.dial_held_until) return;
  state.dial_held_until.reset();
  if (!state.dial_face) {
    state.dial_face = make_dial_face(screen_background(state.backdrop, dial_x, dial_y, dial_size, dial_size));
  }
  const auto dial = draw_dial(state);
  const link::Rect place{dial_x, dial_y, dial_size, dial_size};
  (void)link::upload_region(*state.link, place, to_raw(dial, state.compiled.lift), state.dial_cache,
                            state.drawing_budget);  // a failed upload keeps the cache: sent again next tick
}

}  // namespace korrimand::daemon
