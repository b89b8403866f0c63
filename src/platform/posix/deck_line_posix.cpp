#include "platform/deck_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/posix/os_error.h"
#include "platform/posix/wait_source.h"
#include "platform/runtime_dir.h"

namespace korrimand::platform {
namespace {

std::uint32_t rate_of(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
  }
}

// The kernel hands a closed terminal's number to the next one opened, so a name read before a deck
// re-enumerated could open another deck's line (and a 1200-baud open would restart it). The line is
// offered under a name of its own that is never used again, like a Windows pipe's, and the name goes
// before the terminal closes.
Result<std::filesystem::path> new_line_name() {
  static std::atomic<unsigned> lines_opened{0};
  auto runtime = runtime_dir();
  if (!runtime) return std::unexpected(runtime.error());
  const auto folder = *runtime / "lines";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno("creating {}", folder.string());
  return folder / fmt::format("line-{}-{}", ::getpid(), lines_opened++);
}

class PosixPseudoTerminal final : public DeckLine {
 public:
  PosixPseudoTerminal(int master, int device_fd, std::string device)
      : master_(master), device_fd_(device_fd), source_{master}, device_(std::move(device)) {}
  ~PosixPseudoTerminal() override {
    ::unlink(device_.c_str());
    ::close(device_fd_);
    ::close(master_);
  }
  PosixPseudoTerminal(const PosixPseudoTerminal&) = delete;
  PosixPseudoTerminal& operator=(const PosixPseudoTerminal&) = delete;

  const std::string& device() const override { return device_; }

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    for (;;) {
      const ssize_t got = ::read(master_, into.data(), into.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EAGAIN || errno == EIO) return std::size_t{0};  // EIO: nobody has the device open
      if (errno != EINTR) return fail_errno("reading {}", device_);
    }
  }

  Status write(std::span<const std::uint8_t> bytes) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!bytes.empty()) {
      const ssize_t sent = ::write(master_, bytes.data(), bytes.size());
      if (sent > 0) {
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
        continue;
      }
      if (sent < 0 && errno != EAGAIN && errno != EINTR) return fail_errno("writing {}", device_);
      if (std::chrono::steady_clock::now() >= deadline) return fail("writing {}: the other side is not reading", device_);
      pollfd entry{master_, POLLOUT, 0};
      ::poll(&entry, 1, 10);
    }
    return {};
  }

  std::uint32_t line_rate() const override {
    termios mode{};
    if (::tcgetattr(master_, &mode) != 0) return 0;
    return rate_of(::cfgetospeed(&mode));
  }

  // Output stopped on the device side (as Ctrl+S would) leaves a pty no write room: the other
  // side's poll for POLLOUT waits and its writes take nothing.
  Status hold_other_side(bool held) override {
    if (::tcflow(device_fd_, held ? TCOOFF : TCOON) != 0) return fail_errno("{} output on {}", held ? "holding" : "releasing", device_);
    return {};
  }

  const WaitSource& wait_source() const override { return source_; }

 private:
  int master_;
  int device_fd_;
  WaitSource source_;
  std::string device_;
};

}  // namespace

Result<std::unique_ptr<DeckLine>> open_deck_line() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return fail_errno("opening a pseudo-terminal");
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    const int code = errno;
    ::close(master);
    return fail(wrap(os_error(code), "unlocking a pseudo-terminal"));
  }
  char name[128] = {};
  if (::ptsname_r(master, name, sizeof name) != 0) {
    const int code = errno;
    ::close(master);
    return fail(wrap(os_error(code), "naming a pseudo-terminal"));
  }
  const int device_fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device_fd < 0) {
    const int code = errno;
    ::close(master);
    return fail(wrap(os_error(code), fmt::format("opening {}", name)));
  }
  auto line_name = new_line_name();
  if (line_name && ::symlink(name, line_name->c_str()) != 0) line_name = fail_errno("naming {}", name);
  if (!line_name) {
    ::close(device_fd);
    ::close(master);
    return std::unexpected(line_name.error());
  }
  auto terminal = std::make_unique<PosixPseudoTerminal>(master, device_fd, line_name->string());
  // Raw, or the terminal would echo the deck's own answers back to it and translate line ends.
  termios mode{};
  if (::tcgetattr(device_fd, &mode) != 0) return fail_errno("configuring {}", name);
  ::cfmakeraw(&mode);
  ::cfsetispeed(&mode, B115200);
  ::cfsetospeed(&mode, B115200);
  if (::tcsetattr(device_fd, TCSANOW, &mode) != 0) return fail_errno("configuring {}", name);
  const int flags = ::fcntl(master, F_GETFL);
  if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) return fail_errno("configuring {}", name);
  return terminal;
}

}  // namespace korrimand::platform
