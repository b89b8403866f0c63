#pragma once
// What the posix backend waits on: a descriptor that turns readable when its source is ready.

#include "platform/wait.h"

namespace korrimand::platform {

struct WaitSource {
  int fd = -1;
};

/// The read end of the pipe a stop signal writes to, so that a wait wakes however it raced the
/// signal; -1 before `catch_stop_signals`.
[[nodiscard]] int stop_signal_wake_fd();

}  // namespace korrimand::platform
