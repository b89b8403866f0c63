#pragma once
// Waiting on several sources at once: a long-running loop (the virtual deck now, the daemon later)
// sleeps until one of its sources has something for it, a timeout passes or a stop signal arrives
// (platform/stop_signals.h). What lies under a source (a descriptor, a handle, a window's message
// queue) stays in the backend.

#include <chrono>
#include <span>
#include <vector>

#include "base/error.h"

namespace korrimand::platform {

/// What the OS waits on for one source; each backend defines it.
struct WaitSource;

/// A source a loop can wait on: a pseudo-terminal, a serial port, a control server or connection, the
/// daemon channel's server.
class Waitable {
 public:
  virtual ~Waitable() = default;
  [[nodiscard]] virtual const WaitSource& wait_source() const = 0;
};

/// Which sources were ready, in the order they were given.
using ReadySources = std::vector<bool>;

/// Sleeps until a source has input (or a connection to accept), `timeout` passes or a stop signal
/// arrives. The timeout is kept to the microsecond: the virtual deck's line timing is made of waits
/// shorter than a millisecond. Null sources are never ready.
[[nodiscard]] Result<ReadySources> wait_any(std::span<const Waitable* const> sources,
                                            std::chrono::microseconds timeout);

}  // namespace korrimand::platform
