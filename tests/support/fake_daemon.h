#pragma once
// A daemon stand-in for tests: listens on the hand-off socket and reads messages in the documented
// format (see docs/platform.md, "Runtime folder and the daemon hand-off").

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace korrimand::test {

// A daemon stand-in: listens on the hand-off socket and reads messages in the documented format.
class FakeDaemon {
 public:
  FakeDaemon(const std::filesystem::path& socket_path, int backlog) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, backlog) != 0) {
      ADD_FAILURE() << "cannot listen on " << socket_path;
    }
  }
  ~FakeDaemon() { close(fd_); }
  FakeDaemon(const FakeDaemon&) = delete;
  FakeDaemon& operator=(const FakeDaemon&) = delete;

  // Accepts connections until one carries bytes, and returns those bytes.
  std::string next_message(bool answer) { return *next_message(answer, std::chrono::milliseconds(-1)); }

  // The same, giving up when no connection with bytes came within `limit` (negative: never).
  std::optional<std::string> next_message(bool answer, std::chrono::milliseconds limit) {
    for (;;) {
      pollfd waiting{fd_, POLLIN, 0};
      if (poll(&waiting, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
      const int client = accept(fd_, nullptr, nullptr);
      std::string bytes;
      char buffer[256];
      ssize_t got;
      // Read the header, then exactly the announced length.
      while (bytes.size() < expected_size(bytes) && (got = read(client, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
      if (answer && !bytes.empty()) (void)!write(client, "\x01", 1);
      close(client);
      if (!bytes.empty()) return bytes;
    }
  }

 private:
  static std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int index = 3; index >= 0; --index) value = value << 8 | static_cast<unsigned char>(bytes[at + index]);
    return value;
  }
  static std::size_t expected_size(const std::string& bytes) {
    if (bytes.empty()) return 1;
    if (bytes[0] == 1) return bytes.size() < 5 ? 5 : 5 + u32_at(bytes, 1);
    return bytes.size() < 9 ? 9 : 9 + u32_at(bytes, 5);
  }
  int fd_ = -1;
};

}  // namespace korrimand::test
