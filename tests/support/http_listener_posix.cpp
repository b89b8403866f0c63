/*
 * Serves one loopback socket from which a test takes one HTTP request at a time. next waits for a
 * connection and reads the head plus the body that Content-Length announces. It then answers 200
 * with the given body and closes the connection.
 */
#include "support/http_listener_posix.h"

#include "support/loopback_listener_posix.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korrimand::test {

HttpListener::HttpListener() {
  const auto listener = listen_on_loopback(4);
  if (listener.socket < 0) ADD_FAILURE() << "no listener";
  socket_ = listener.socket;
  port_ = listener.port;
}

HttpListener::~HttpListener() { ::close(socket_); }

std::string HttpListener::url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

std::optional<HttpRequest> HttpListener::next(std::chrono::milliseconds limit, std::string_view answer_body) const {
  pollfd wait{socket_, POLLIN, 0};
  if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
  const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return std::nullopt;
  std::string received;
  HttpRequest request;
  std::size_t wanted = std::string::npos;
  char buffer[4096];
  // wanted stays npos until the blank line ending the head arrives. It then becomes head length
  // plus 4 plus Content-Length, so a 100-byte head with Content-Length: 5 makes it 109. Each read
  // waits up to 10 s, and a silent or closed peer ends the loop with what came.
  while (received.size() < wanted) {
    pollfd readable{client, POLLIN, 0};
    if (::poll(&readable, 1, 10000) != 1) break;
    const auto got = ::read(client, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
    const auto end = received.find("\r\n\r\n");
    if (end == std::string::npos || wanted != std::string::npos) continue;
    request.head = received.substr(0, end);
    const auto length_at = request.head.find("Content-Length: ");
    const std::size_t length = length_at == std::string::npos ? 0 : std::stoul(request.head.substr(length_at + 16));
    wanted = end + 4 + length;
  }
  // Without a complete head, both parts stay empty, yet the request is still answered and
  // returned.
  if (wanted != std::string::npos) request.body = received.substr(request.head.size() + 4);
  const auto answer =
      fmt::format("HTTP/1.1 200 OK\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", answer_body.size(), answer_body);
  (void)!::write(client, answer.data(), answer.size());
  ::close(client);
  return request;
}

}  // namespace korrimand::test
