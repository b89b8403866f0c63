#pragma once
// A file descriptor that closes with its scope, and whole writes to one: shared by the backends that
// open files themselves.

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/posix/os_error.h"

namespace korrimand::platform {

/// Closes the descriptor when the scope ends, unless it was let go.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(Descriptor&& other) noexcept : fd(other.release()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

/// Writes every byte, through short writes and interruptions. The error is the OS reason.
[[nodiscard]] inline Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace korrimand::platform
