#pragma once
// Stopping a long-running process the way the OS asks it to: Linux's SIGINT and SIGTERM, later the
// console's Ctrl+C and the session's end on Windows.

#include "base/error.h"

namespace korrimand::platform {

/// From now on a stop request only sets the flag below and wakes `wait_any` (platform/wait.h).
/// Writing to a peer that went away becomes an error of that write, not the end of the process.
[[nodiscard]] Status catch_stop_signals();

/// True once a stop was requested after `catch_stop_signals`.
[[nodiscard]] bool stop_requested();

}  // namespace korrimand::platform
