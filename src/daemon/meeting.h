#pragma once
// The daemon's side of the calendar: the thread that watches the feed, started once, and the next
// meeting it tells the loop about.

#include <cstdint>
#include <optional>

#include "daemon/state.h"
#include "render/live_face.h"

namespace korrimand::daemon {

/// Starts the calendar thread for the data folder.
void start_calendar(DaemonState& state);

/// Waits for the calendar thread to end once its channel is closed: at once, or when the fetch it
/// may be in ends.
void wait_for_calendar(DaemonState& state);

/// The loop's part: takes what the thread sent; the latest state replaces the one held.
void calendar_step(DaemonState& state);

/// The next meeting as a meeting face shows it at `now` (Unix seconds); nothing without one.
[[nodiscard]] std::optional<MeetingView> meeting_view(const DaemonState& state, std::int64_t now);

}  // namespace korrimand::daemon
