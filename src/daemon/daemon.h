#pragma once
// `korrimand run`: the daemon. One per user; it owns the deck's link, sits in the notification area
// and serves what the command line, Studio and the user ask of it until "Quit" (or, on Linux, a
// SIGTERM or SIGINT, which end it the same way).

#include "base/error.h"

namespace korrimand::daemon {

/// Runs until quit. A second start tells the first one and succeeds at once.
[[nodiscard]] Status run_daemon();

}  // namespace korrimand::daemon
