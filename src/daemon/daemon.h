#pragma once
// `korrimand run`: the daemon. One per user; it owns the deck's link, sits in the notification area
// and serves what the command line, Studio and the user ask of it until "Quit" (or, on Linux, a
// SIGTERM or SIGINT, which end it the same way).

#include "base/error.h"
#include "daemon/state.h"
#include "platform/daemon_channel.h"

namespace korrimand::daemon {

/// Runs until quit. A second start tells the first one and succeeds at once.
[[nodiscard]] Status run_daemon();

/// Takes the waiting events and handles them in order: the request flags of this batch are set
/// afresh, so a request asked several times is done once.
void handle_events(DaemonState& state);

/// Takes the channel's waiting messages into the event queue while it has room, and answers each
/// sender once its message is queued.
void take_channel_messages(DaemonState& state, platform::DaemonChannelServer& channel);

}  // namespace korrimand::daemon
