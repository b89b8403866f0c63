#include "platform/daemon_channel.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <list>
#include <thread>
#include <vector>

#include "platform/posix/os_error.h"
#include "platform/posix/unix_socket.h"
#include "platform/posix/wait_source.h"
#include "platform/runtime_dir.h"

namespace korrimand::platform {
namespace {

using Clock = SocketClock;
constexpr auto client_limit = std::chrono::milliseconds(500);
// Connections read at once; more wait in the socket's backlog until one of these is done.
constexpr std::size_t max_pending_clients = 64;
constexpr auto busy_retry = std::chrono::milliseconds(10);
constexpr std::string_view no_answer = "the deck daemon did not answer in time";
constexpr std::string_view refused = "the deck daemon refused the message; its log says why";

Result<std::filesystem::path> daemon_socket_path() {
  auto folder = runtime_dir();
  if (!folder) return std::unexpected(folder.error());
  return *folder / "daemon.sock";
}

// What one attempt to reach the daemon found.
struct Reach {
  enum class Kind { connected, no_daemon, busy } kind = Kind::no_daemon;
  int fd = -1;
};

Result<Reach> try_connect() {
  auto path = daemon_socket_path();
  if (!path) return std::unexpected(path.error());
  auto address = unix_address(*path);
  if (!address) return std::unexpected(address.error());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail_errno("creating a socket");
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
    return Reach{Reach::Kind::connected, fd};
  }
  const int code = errno;
  close(fd);
  if (code == ENOENT || code == ECONNREFUSED) return Reach{Reach::Kind::no_daemon};
  // A full backlog: a daemon listens but has not taken the connections before this one yet.
  if (code == EAGAIN) return Reach{Reach::Kind::busy};
  return fail(wrap(os_error(code), fmt::format("connecting to {}", path->string())));
}

// A connected socket, or nothing when no daemon listens (no socket file, or one nobody serves). A busy
// daemon is tried again until the deadline.
Result<std::optional<int>> connect_daemon(Clock::time_point deadline) {
  for (;;) {
    auto reach = try_connect();
    if (!reach) return std::unexpected(reach.error());
    if (reach->kind == Reach::Kind::connected) return std::optional<int>(reach->fd);
    if (reach->kind == Reach::Kind::no_daemon) return std::optional<int>{};
    if (Clock::now() + busy_retry > deadline) return fail("{}", no_answer);
    std::this_thread::sleep_for(busy_retry);
  }
}

Result<std::uint8_t> receive_byte(int fd, Clock::time_point deadline) {
  for (;;) {
    std::uint8_t byte = 0;
    const ssize_t got = recv(fd, &byte, 1, 0);
    if (got == 1) return byte;
    if (got == 0) return fail("the daemon closed the connection");
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_ready(fd, POLLIN, deadline)) return fail("{}", no_answer);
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

  Status answer_handled() override { return answer(handoff::answer_handled); }
  Status answer_not_handled() override { return answer(handoff::answer_not_handled); }

 private:
  Status answer(std::uint8_t byte) {
    if (!handoff::wants_answer(message_)) return {};
    const char answer = static_cast<char>(byte);
    return send_all(socket_.get(), std::string_view(&answer, 1), Clock::now() + client_limit, "the hand-off's sender");
  }

  UniqueFd socket_;
  handoff::Message message_;
};

// A connection whose message is still coming.
struct PendingClient {
  UniqueFd socket;
  std::vector<std::uint8_t> bytes;
  Clock::time_point deadline;
};

// What one look at a pending client found: its message once whole; `gone` for a client that closed
// without a byte (a look whether a daemon runs); neither while the message is coming.
struct Reading {
  std::optional<handoff::Message> message;
  bool gone = false;
};

// Takes whatever the client has sent so far, without waiting for more.
Result<Reading> read_available(PendingClient& client) {
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    auto decoded = handoff::decode_message(client.bytes);
    if (!decoded) return std::unexpected(decoded.error());
    if (*decoded) return Reading{std::move(*decoded), false};
    const ssize_t got = recv(client.socket.get(), chunk.data(), chunk.size(), 0);
    if (got > 0) {
      client.bytes.insert(client.bytes.end(), chunk.begin(), chunk.begin() + got);
    } else if (got == 0) {
      if (client.bytes.empty()) return Reading{std::nullopt, true};
      return fail("a hand-off client stopped after {} bytes of a message", client.bytes.size());
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return Reading{};
    } else if (errno != EINTR) {
      return fail_errno("reading a hand-off client");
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

// Clients are read as their bytes come, never waited for: the loop's wait watches the listening socket
// and every pending connection through one epoll descriptor, so a slow or silent client costs the loop
// nothing until its deadline drops it.
class PosixDaemonChannelServer final : public DaemonChannelServer {
 public:
  PosixDaemonChannelServer(int listener, int poller, std::filesystem::path path)
      : listener_(listener), poller_(poller), source_{poller}, path_(std::move(path)) {}
  ~PosixDaemonChannelServer() override { ::unlink(path_.c_str()); }
  PosixDaemonChannelServer(const PosixDaemonChannelServer&) = delete;
  PosixDaemonChannelServer& operator=(const PosixDaemonChannelServer&) = delete;

  Status open() { return watch(EPOLL_CTL_ADD, listener_.get(), EPOLLIN); }

  const WaitSource& wait_source() const override { return source_; }

  Result<std::unique_ptr<ClientMessage>> next_message() override {
    if (auto accepted = accept_waiting(); !accepted) return std::unexpected(accepted.error());
    for (auto client = pending_.begin(); client != pending_.end();) {
      auto reading = read_available(*client);
      if (reading && !reading->gone && !reading->message && Clock::now() < client->deadline) {
        ++client;
        continue;
      }
      UniqueFd socket = std::move(client->socket);
      (void)::epoll_ctl(poller_.get(), EPOLL_CTL_DEL, socket.get(), nullptr);
      client = pending_.erase(client);
      if (auto resumed = resume_listening(); !resumed) return std::unexpected(resumed.error());
      if (!reading) return std::unexpected(reading.error());
      if (reading->gone) continue;
      if (!reading->message) return fail("a hand-off client sent no whole message within {} ms", client_limit.count());
      return std::unique_ptr<ClientMessage>(
          std::make_unique<PosixClientMessage>(std::move(socket), std::move(*reading->message)));
    }
    return std::unique_ptr<ClientMessage>{};
  }

 private:
  Status watch(int operation, int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    if (::epoll_ctl(poller_.get(), operation, fd, &event) != 0) return fail_errno("watching {}", path_.string());
    return {};
  }

  // Takes every connection waiting on the socket, up to the bound; past it the socket is not watched
  // (its readiness would only wake the loop for nothing) and connections wait in the backlog.
  Status accept_waiting() {
    if (!listening_) return {};
    while (pending_.size() < max_pending_clients) {
      const int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return {};
        return fail_errno("accepting on {}", path_.string());
      }
      UniqueFd client(fd);
      if (!from_this_user(fd)) return fail("refused a message from another user's process");
      if (auto watched = watch(EPOLL_CTL_ADD, fd, EPOLLIN); !watched) return watched;
      pending_.push_back(PendingClient{std::move(client), {}, Clock::now() + client_limit});
    }
    listening_ = false;
    return watch(EPOLL_CTL_MOD, listener_.get(), 0);
  }

  Status resume_listening() {
    if (listening_ || pending_.size() >= max_pending_clients) return {};
    listening_ = true;
    return watch(EPOLL_CTL_MOD, listener_.get(), EPOLLIN);
  }

  UniqueFd listener_;
  UniqueFd poller_;
  WaitSource source_;
  std::filesystem::path path_;
  std::list<PendingClient> pending_;  // oldest first
  bool listening_ = true;
};

}  // namespace

Result<bool> daemon_listening() {
  auto reach = try_connect();
  if (!reach) return std::unexpected(reach.error());
  if (reach->kind == Reach::Kind::connected) close(reach->fd);
  return reach->kind != Reach::Kind::no_daemon;
}

Result<Delivery> send_to_daemon(const handoff::Message& message, Clock::time_point deadline) {
  const auto bytes = handoff::encode_message(message);
  if (bytes.size() > handoff::max_message_size) {
    return fail("the message is too long for the daemon ({} bytes; at most {})", bytes.size(), handoff::max_message_size);
  }
  auto fd = connect_daemon(deadline);
  if (!fd) return std::unexpected(fd.error());
  if (!*fd) return Delivery::no_daemon;
  const UniqueFd socket(**fd);
  if (auto sent = send_all(socket.get(), as_text(bytes), deadline, "the daemon"); !sent) return std::unexpected(sent.error());
  if (!handoff::wants_answer(message)) return Delivery::delivered;
  auto answer = receive_byte(socket.get(), deadline);
  if (!answer) return std::unexpected(answer.error());
  if (*answer != handoff::answer_handled) return fail("{}", refused);
  return Delivery::delivered;
}

Result<std::unique_ptr<DaemonChannelServer>> listen_daemon_channel() {
  auto path = daemon_socket_path();
  if (!path) return std::unexpected(path.error());
  auto listener = listen_at(*path);
  if (!listener) return std::unexpected(listener.error());
  const int poller = ::epoll_create1(EPOLL_CLOEXEC);
  if (poller < 0) {
    ::close(*listener);
    return fail_errno("creating an epoll descriptor");
  }
  auto server = std::make_unique<PosixDaemonChannelServer>(*listener, poller, *path);
  if (auto opened = server->open(); !opened) return std::unexpected(opened.error());
  return std::unique_ptr<DaemonChannelServer>(std::move(server));
}

}  // namespace korrimand::platform
