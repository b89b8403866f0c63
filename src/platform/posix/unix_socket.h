#pragma once
// Unix domain socket helpers shared by the daemon channel and the virtual deck's control channel.

#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/error.h"

namespace korrimand::platform {

using SocketClock = std::chrono::steady_clock;

/// A descriptor closed when dropped; moving hands it on.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

/// The address of a socket file; fails when the path does not fit.
[[nodiscard]] Result<sockaddr_un> unix_address(const std::filesystem::path& path);

/// Waits until `fd` is ready for `events`; false when the deadline passed first. A poll error counts
/// as ready, so that the next call on `fd` reports it.
[[nodiscard]] bool wait_ready(int fd, short events, SocketClock::time_point deadline);

/// Sends every byte before the deadline; `peer` names the other side in the messages.
[[nodiscard]] Status send_all(int fd, std::string_view bytes, SocketClock::time_point deadline, std::string_view peer);

/// A listening socket at `path` (non-blocking, close-on-exec), replacing a socket file left there.
[[nodiscard]] Result<int> listen_at(const std::filesystem::path& path);

}  // namespace korrimand::platform
