/*
 * Carries one-line requests over a Unix stream socket. listen_for_requests gives a server whose
 * accept yields nonblocking connections; each connection gathers bytes in read_request until a
 * newline arrives, then answer sends the reply and shuts the socket down. send_request is the
 * client side: it connects, sends the request plus '\n' and reads until the server closes, all
 * within one deadline.
 */
#include "platform/request_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/posix/os_error.h"
#include "platform/posix/unix_socket.h"
#include "platform/posix/wait_source.h"

namespace korrimand::platform {
namespace {

using Clock = SocketClock;
constexpr std::size_t max_request = 4096;

class PosixRequestConnection final : public RequestConnection {
 public:
  explicit PosixRequestConnection(int fd) : socket_(fd), source_{fd} {}

  Result<std::optional<std::string>> read_request() override {
    char chunk[512];
    for (;;) {
      // Each call drains whatever has arrived; buffer_ persists between calls, so a request split
      // over several reads is joined.
      const ssize_t got = ::recv(socket_.get(), chunk, sizeof chunk, 0);
      if (got > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(got));
        // The limit counts everything received, so a long tail after the newline fails the request
        // too.
        if (buffer_.size() > max_request) return fail("control request longer than {} bytes", max_request);
        continue;
      }
      if (got == 0) break;  // the client finished sending
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno != EINTR) return fail_errno("reading the control socket");
    }
    const auto end = buffer_.find('\n');
    // An empty optional means no complete line yet; the caller waits on wait_source and calls
    // again. Text after the first newline is ignored.
    if (end == std::string::npos) return std::optional<std::string>{};
    return std::optional<std::string>(buffer_.substr(0, end));
  }

  Status answer(std::string_view text) override {
    // The socket is shut down whether or not sending succeeded, so the client's recv sees end of
    // stream and send_request returns.
    const auto sent = send_all(socket_.get(), text, Clock::now() + std::chrono::seconds(2), "the control socket's peer");
    ::shutdown(socket_.get(), SHUT_RDWR);
    return sent;
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  UniqueFd socket_;
  WaitSource source_;
  std::string buffer_;
};

class PosixRequestServer final : public RequestServer {
 public:
  PosixRequestServer(int fd, std::filesystem::path path) : socket_(fd), source_{fd}, path_(std::move(path)) {}
  ~PosixRequestServer() override { ::unlink(path_.c_str()); }
  PosixRequestServer(const PosixRequestServer&) = delete;
  PosixRequestServer& operator=(const PosixRequestServer&) = delete;

  Result<std::unique_ptr<RequestConnection>> accept() override {
    const int client = ::accept4(socket_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
      // No client is waiting, or one left before being accepted: a null connection, not an error.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        return std::unique_ptr<RequestConnection>{};
      }
      return fail_errno("accepting on {}", path_.string());
    }
    return std::unique_ptr<RequestConnection>(std::make_unique<PosixRequestConnection>(client));
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  UniqueFd socket_;
  WaitSource source_;
  std::filesystem::path path_;
};

}  // namespace

Result<std::unique_ptr<RequestServer>> listen_for_requests(const std::filesystem::path& path) {
  auto fd = listen_at(path);
  if (!fd) return std::unexpected(fd.error());
  return std::unique_ptr<RequestServer>(std::make_unique<PosixRequestServer>(*fd, path));
}

Result<std::string> send_request(const std::filesystem::path& path, std::string_view request,
                                    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  auto address = unix_address(path);
  if (!address) return std::unexpected(address.error());
  const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int fd = socket.get();
  if (fd < 0) return fail_errno("creating a socket");
  // The socket is still blocking here; the deadline is checked only while sending and reading.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return fail_errno("connecting to {}", path.string());
  }
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::string line(request);
  line.push_back('\n');
  if (auto sent = send_all(fd, line, deadline, "the virtual deck"); !sent) return std::unexpected(sent.error());
  std::string answer;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got > 0) {
      answer.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      // The answer is everything received before the server closed, possibly empty.
      return answer;
    } else if (errno != EAGAIN && errno != EINTR) {
      return fail_errno("reading from {}", path.string());
    } else if (!wait_ready(fd, POLLIN, deadline)) {
      return fail("no answer from {} in time", path.string());
    }
  }
}

}  // namespace korrimand::platform
