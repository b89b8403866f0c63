#pragma once
// A TCP socket listening on 127.0.0.1 at a port the system picks, for the tests' own web servers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korrimand::test {

struct LoopbackListener {
  int socket = -1;  ///< -1 when no socket could listen
  int port = 0;
};

[[nodiscard]] inline LoopbackListener listen_on_loopback(int backlog) {
  LoopbackListener listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), 0};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener.socket < 0 || ::bind(listener.socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener.socket, backlog) != 0 ||
      ::getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener.socket >= 0) ::close(listener.socket);
    return {};
  }
  listener.port = ntohs(address.sin_port);
  return listener;
}

}  // namespace korrimand::test
