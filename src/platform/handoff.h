#pragma once
// The channel from a command line or Studio to the running daemon of the same user account.
// Linux: a Unix domain socket "daemon.sock" in the private runtime folder; the wire format is in
// docs/architecture.md.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// The per-user folder for sockets, locks and the virtual port registry, created with mode 0700.
/// Fails when it cannot be created or is not private to this user.
[[nodiscard]] Result<std::filesystem::path> runtime_dir();

/// True when a daemon is listening on this account's hand-off channel right now.
[[nodiscard]] bool daemon_listening();

/// Delivers the named request to the daemon without waiting for it to be handled; true when it was
/// delivered.
[[nodiscard]] bool post_named_request(std::string_view name);

/// Delivers a tagged payload and waits until the daemon has handled it, at most `limit` in all.
[[nodiscard]] Status send_tagged_payload(std::uint32_t tag, std::span<const char> payload,
                                         std::chrono::milliseconds limit);

}  // namespace korrimand::platform
