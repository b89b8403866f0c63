#include "platform/daemon_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "platform/posix/os_error.h"
#include "platform/posix/unix_socket.h"
#include "platform/posix/wait_source.h"
#include "platform/runtime_dir.h"

namespace korrimand::platform {
namespace {

using Clock = SocketClock;
constexpr auto client_limit = std::chrono::milliseconds(500);

Result<std::filesystem::path> daemon_socket_path() {
  auto folder = runtime_dir();
  if (!folder) return std::unexpected(folder.error());
  return *folder / "daemon.sock";
}

// A connected socket, or nothing when no daemon listens (no socket file, or one nobody serves).
Result<std::optional<int>> connect_daemon() {
  auto path = daemon_socket_path();
  if (!path) return std::unexpected(path.error());
  auto address = unix_address(*path);
  if (!address) return std::unexpected(address.error());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail_errno("creating a socket");
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return std::optional<int>(fd);
  const int code = errno;
  close(fd);
  if (code == ENOENT || code == ECONNREFUSED) return std::optional<int>{};
  return fail(wrap(os_error(code), fmt::format("connecting to {}", path->string())));
}

Result<std::uint8_t> receive_byte(int fd, Clock::time_point deadline) {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t got = recv(fd, &byte, 1, 0);
    if (got == 1) return byte;
    if (got == 0) return fail("the daemon closed the connection");
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_ready(fd, POLLIN, deadline)) return fail("the daemon did not answer in time");
    } else if (errno != EINTR) {
      return fail_errno("reading from the daemon");
    }
  }
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class PosixClientMessage final : public ClientMessage {
 public:
  PosixClientMessage(UniqueFd socket, handoff::Message message) : socket_(std::move(socket)), message_(std::move(message)) {}

  const handoff::Message& message() const override { return message_; }

  Status answer_handled() override {
    if (!handoff::wants_answer(message_)) return {};
    const char answer = static_cast<char>(handoff::answer_handled);
    return send_all(socket_.get(), std::string_view(&answer, 1), Clock::now() + client_limit, "the hand-off's sender");
  }

 private:
  UniqueFd socket_;
  handoff::Message message_;
};

// Reads one client's message; nothing when the client closed without sending (a look whether a
// daemon runs).
Result<std::optional<handoff::Message>> read_client(int fd) {
  const auto deadline = Clock::now() + client_limit;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 512> chunk{};
  for (;;) {
    auto decoded = handoff::decode_message(bytes);
    if (!decoded) return std::unexpected(decoded.error());
    if (*decoded) return decoded;
    const ssize_t got = recv(fd, chunk.data(), chunk.size(), 0);
    if (got > 0) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    } else if (got == 0) {
      if (bytes.empty()) return std::optional<handoff::Message>{};
      return fail("a hand-off client stopped after {} bytes of a message", bytes.size());
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return fail_errno("reading a hand-off client");
    } else if (!wait_ready(fd, POLLIN, deadline)) {
      return fail("a hand-off client sent no whole message in time");
    }
  }
}

// The folder is private already; the peer's credentials make sure that even root's or another
// account's process that reached the socket cannot drive this user's deck.
bool from_this_user(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

class PosixDaemonChannelServer final : public DaemonChannelServer {
 public:
  PosixDaemonChannelServer(int fd, std::filesystem::path path) : socket_(fd), source_{fd}, path_(std::move(path)) {}
  ~PosixDaemonChannelServer() override { ::unlink(path_.c_str()); }
  PosixDaemonChannelServer(const PosixDaemonChannelServer&) = delete;
  PosixDaemonChannelServer& operator=(const PosixDaemonChannelServer&) = delete;

  const WaitSource& wait_source() const override { return source_; }

  Result<std::unique_ptr<ClientMessage>> next_message() override {
    for (;;) {
      const int client = ::accept4(socket_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
          return std::unique_ptr<ClientMessage>{};
        }
        return fail_errno("accepting on {}", path_.string());
      }
      UniqueFd connection(client);
      if (!from_this_user(client)) return fail("refused a message from another user's process");
      auto message = read_client(client);
      if (!message) return std::unexpected(message.error());
      if (!*message) continue;
      return std::unique_ptr<ClientMessage>(std::make_unique<PosixClientMessage>(std::move(connection), std::move(**message)));
    }
  }

 private:
  UniqueFd socket_;
  WaitSource source_;
  std::filesystem::path path_;
};

}  // namespace

Result<bool> daemon_listening() {
  auto fd = connect_daemon();
  if (!fd) return std::unexpected(fd.error());
  if (!*fd) return false;
  close(**fd);
  return true;
}

Result<Delivery> send_to_daemon(const handoff::Message& message, Clock::time_point deadline) {
  auto fd = connect_daemon();
  if (!fd) return std::unexpected(fd.error());
  if (!*fd) return Delivery::no_daemon;
  const UniqueFd socket(**fd);
  const auto bytes = handoff::encode_message(message);
  if (auto sent = send_all(socket.get(), as_text(bytes), deadline, "the daemon"); !sent) return std::unexpected(sent.error());
  if (!handoff::wants_answer(message)) return Delivery::delivered;
  auto answer = receive_byte(socket.get(), deadline);
  if (!answer) return std::unexpected(answer.error());
  if (*answer != handoff::answer_handled) return fail("the daemon refused the message");
  return Delivery::delivered;
}

Result<std::unique_ptr<DaemonChannelServer>> listen_daemon_channel() {
  auto path = daemon_socket_path();
  if (!path) return std::unexpected(path.error());
  auto fd = listen_at(*path);
  if (!fd) return std::unexpected(fd.error());
  return std::unique_ptr<DaemonChannelServer>(std::make_unique<PosixDaemonChannelServer>(*fd, *path));
}

}  // namespace korrimand::platform
