#include "platform/posix/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/os_error.h"

namespace korrimand::platform {

Result<sockaddr_un> unix_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address.sun_path) return fail("socket path {} is too long", text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool wait_ready(int fd, short events, SocketClock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return true;
  }
}

Status send_all(int fd, std::string_view bytes, SocketClock::time_point deadline, std::string_view peer) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return fail_errno("sending to {}", peer);
    } else if (!wait_ready(fd, POLLOUT, deadline)) {
      return fail("{} stopped reading", peer);
    }
  }
  return {};
}

}  // namespace korrimand::platform
