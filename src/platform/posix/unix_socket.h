#pragma once
// Unix domain socket helpers shared by the daemon hand-off and the virtual deck's control channel.

#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

using SocketClock = std::chrono::steady_clock;

/// The address of a socket file; fails when the path does not fit.
[[nodiscard]] Result<sockaddr_un> unix_address(const std::filesystem::path& path);

/// Waits until `fd` is ready for `events`; false when the deadline passed first. A poll error counts
/// as ready, so that the next call on `fd` reports it.
[[nodiscard]] bool wait_ready(int fd, short events, SocketClock::time_point deadline);

/// Sends every byte before the deadline; `peer` names the other side in the messages.
[[nodiscard]] Status send_all(int fd, std::string_view bytes, SocketClock::time_point deadline, std::string_view peer);

}  // namespace korrimand::platform
