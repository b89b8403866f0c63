#pragma once
// One daemon per user: a guard held for the daemon's whole life and released with the process.
// Windows: the named mutex "Local\KorrimandDaemon". Linux: an exclusive lock on "daemon.lock" in the
// private runtime folder.

#include <memory>
#include <optional>

#include "base/error.h"

namespace korrimand::platform {

/// Held while it lives.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
};

/// The guard, or nothing when another daemon of this user holds it. Fails when it cannot be made.
[[nodiscard]] Result<std::optional<std::unique_ptr<InstanceGuard>>> claim_single_instance();

}  // namespace korrimand::platform
