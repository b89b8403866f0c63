#include "platform/handoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/os_error.h"
#include "platform/posix/unix_socket.h"
#include "platform/system.h"

namespace korrimand::platform {
namespace {

using Clock = SocketClock;

// Wire format, one message per connection (documented in docs/architecture.md):
//   named request: u8 1, u32 LE name length, name bytes; no answer.
//   tagged payload: u8 2, u32 LE tag, u32 LE payload length, payload; the daemon answers u8 1 once
//   it has handled the payload.
constexpr unsigned char kind_named_request = 1;
constexpr unsigned char kind_tagged_payload = 2;
constexpr unsigned char answer_handled = 1;
constexpr auto post_limit = std::chrono::milliseconds(2000);

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

Result<std::filesystem::path> socket_path() {
  auto folder = runtime_dir();
  if (!folder) return std::unexpected(folder.error());
  return *folder / "daemon.sock";
}

Result<int> connect_daemon() {
  auto path = socket_path();
  if (!path) return std::unexpected(path.error());
  auto address = unix_address(*path);
  if (!address) return std::unexpected(address.error());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail_errno("creating a socket");
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int code = errno;
    close(fd);
    return fail(wrap(os_error(code), fmt::format("connecting to {}", path->string())));
  }
  return fd;
}

Result<unsigned char> receive_byte(int fd, Clock::time_point deadline) {
  for (;;) {
    unsigned char byte = 0;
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

Status make_private_folder(const std::filesystem::path& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno("creating {}", folder.string());
  struct stat info{};
  if (lstat(folder.c_str(), &info) != 0) return fail_errno("checking {}", folder.string());
  if (!S_ISDIR(info.st_mode)) return fail("{} is not a folder", folder.string());
  // Another account could otherwise plant a socket or a port entry where this user looks for them.
  if (info.st_uid != getuid()) return fail("{} belongs to another user", folder.string());
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return fail_errno("protecting {}", folder.string());
  return {};
}

}  // namespace

Result<std::filesystem::path> runtime_dir() {
  const auto base = environment_variable("XDG_RUNTIME_DIR");
  const std::filesystem::path folder = base ? std::filesystem::path(*base) / "korrimand"
                                            : std::filesystem::path(fmt::format("/tmp/korrimand-{}", getuid()));
  if (auto made = make_private_folder(folder); !made) return std::unexpected(made.error());
  return folder;
}

bool daemon_listening() {
  auto fd = connect_daemon();
  if (!fd) return false;
  close(*fd);
  return true;
}

bool post_named_request(std::string_view name) {
  auto fd = connect_daemon();
  if (!fd) return false;
  const Socket socket(*fd);
  std::string message(1, static_cast<char>(kind_named_request));
  put_u32(message, static_cast<std::uint32_t>(name.size()));
  message.append(name);
  return send_all(socket.fd(), message, Clock::now() + post_limit, "the daemon").has_value();
}

Status send_tagged_payload(std::uint32_t tag, std::span<const char> payload, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  auto fd = connect_daemon();
  if (!fd) return std::unexpected(fd.error());
  const Socket socket(*fd);
  std::string message(1, static_cast<char>(kind_tagged_payload));
  put_u32(message, tag);
  put_u32(message, static_cast<std::uint32_t>(payload.size()));
  message.append(payload.data(), payload.size());
  if (auto sent = send_all(socket.fd(), message, deadline, "the daemon"); !sent) return sent;
  auto answer = receive_byte(socket.fd(), deadline);
  if (!answer) return std::unexpected(answer.error());
  if (*answer != answer_handled) return fail("the daemon refused the message");
  return {};
}

}  // namespace korrimand::platform
