/*
 * Wraps the POSIX calls for Unix domain stream sockets: building an address from a path, waiting
 * for readiness against a deadline, sending a whole buffer and opening a listener. send_all leans
 * on wait_ready whenever the descriptor cannot take more bytes, and both measure time on
 * SocketClock, so one deadline bounds the whole send however many partial writes it takes.
 */
#include "platform/posix/unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/os_error.h"

namespace korrimand::platform {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<sockaddr_un> unix_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The >= keeps room for the terminating NUL: with a 108-byte sun_path, 107 characters fit and
  // 108 fail.
  if (text.size() >= sizeof address.sun_path) return fail("socket path {} is too long", text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool wait_ready(int fd, short events, SocketClock::time_point deadline) {
  for (;;) {
    // Rounding down to milliseconds makes under 1 ms left count as passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SocketClock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready == 0) return false;
    // An interrupted poll loops, recomputing the time left.
    if (errno != EINTR) return true;
  }
}

Status send_all(int fd, std::string_view bytes, SocketClock::time_point deadline, std::string_view peer) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error here instead of a SIGPIPE.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      // A partial send drops only the bytes taken and loops for the rest.
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return fail_errno("sending to {}", peer);
    } else if (!wait_ready(fd, POLLOUT, deadline)) {
      return fail("{} stopped reading", peer);
    }
  }
  return {};
}

Result<int> listen_at(const std::filesystem::path& path) {
  auto address = unix_address(path);
  if (!address) return std::unexpected(address.error());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail_errno("creating a socket");
  ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 64) != 0) {
    // errno is saved before close can overwrite it.
    const int code = errno;
    ::close(fd);
    return fail(wrap(os_error(code), fmt::format("listening on {}", path.string())));
  }
  return fd;
}

}  // namespace korrimand::platform
