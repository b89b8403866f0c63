#pragma once
// The per-user folder for sockets, locks and the virtual port registry. Linux:
// $XDG_RUNTIME_DIR/korrimand, or /tmp/korrimand-<uid> without XDG_RUNTIME_DIR.

#include <filesystem>

#include "base/error.h"

namespace korrimand::platform {

/// The runtime folder, created private to this user (mode 0700). Fails when it cannot be created, is
/// not a folder, or belongs to another user.
[[nodiscard]] Result<std::filesystem::path> runtime_dir();

}  // namespace korrimand::platform
