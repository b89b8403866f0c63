#pragma once
// Starting other programs. They run detached: the caller never waits for them.

#include <span>
#include <string>

#include "base/error.h"

namespace korrimand::platform {

/// Starts `argv[0]` (looked up on PATH) with the given arguments, detached from this process and
/// reaped by the system. Fails when the program cannot be started.
[[nodiscard]] Status start_detached(std::span<const std::string> argv);

}  // namespace korrimand::platform
