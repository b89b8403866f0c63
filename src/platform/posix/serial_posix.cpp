/*
 * Opens serial ports for the SerialPort interface: real ports through libserialport, and
 * pseudo-terminals (names resolving under /dev/pts/) through plain termios. Each opened port takes
 * an exclusive flock, is set to raw 8N1 with no flow control at the requested rate, gets DTR as
 * asked, and exposes its descriptor as a WaitSource for polling. Reads wait up to the current
 * timeout and return 0 bytes when it passes; a write that is not complete by then is an error.
 * list_serial_ports enumerates through libserialport, with USB ids where known.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/posix/os_error.h"
#include "platform/posix/wait_source.h"

namespace korrimand::platform {
namespace {

using Clock = std::chrono::steady_clock;

// libserialport's own words for its last failure.
Error serialport_error(sp_return code) {
  if (code == SP_ERR_FAIL) {
    // Only SP_ERR_FAIL carries a system message; it is used to build the Error before
    // sp_free_error_message releases it.
    char* text = sp_last_error_message();
    Error error{text != nullptr ? text : "serial port failure", nullptr};
    sp_free_error_message(text);
    return error;
  }
  switch (code) {
    case SP_ERR_ARG: return Error{"no such serial port", nullptr};
    case SP_ERR_MEM: return Error{"out of memory", nullptr};
    case SP_ERR_SUPP: return Error{"not supported by this port", nullptr};
    default: return Error{"serial port failure", nullptr};
  }
}

constexpr std::string_view port_in_use = "the port is in use by another program";

// A port is one process's alone: two readers of one deck each take the other's answers. The lock
// holds against every process, root included, which ignores TIOCEXCL.
Status claim_exclusively(int fd) {
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail("{}", port_in_use);
    return fail(os_error(errno));
  }
  return {};
}

// Opens after this one fail (EBUSY) for programs that do not take the lock. Only for real ports: a
// virtual deck keeps its side open, so the flag would outlive a companion that died holding it.
void forbid_other_opens(int fd) { ::ioctl(fd, TIOCEXCL); }
void allow_other_opens(int fd) { ::ioctl(fd, TIOCNXCL); }

// EBUSY is what an open meets while another holder has set TIOCEXCL, so it reads as the port being
// in use.
Error open_error(int code) { return code == EBUSY ? make_error("{}", port_in_use) : os_error(code); }

unsigned timeout_ms(std::chrono::milliseconds timeout) {
  // Negative timeouts become 0; in libserialport's blocking calls 0 means no time limit.
  return static_cast<unsigned>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
}

// A real port, through libserialport.
class LibSerialPort final : public SerialPort, public Waitable {
 public:
  LibSerialPort(std::string name, sp_port* port, std::chrono::milliseconds timeout)
      : name_(std::move(name)), port_(port), timeout_(timeout) {
    sp_get_port_handle(port_, &source_.fd);
  }
  ~LibSerialPort() override {
    int fd = -1;
    // TIOCEXCL is cleared before closing so that it does not outlive this port.
    if (sp_get_port_handle(port_, &fd) == SP_OK) allow_other_opens(fd);
    sp_close(port_);
    sp_free_port(port_);
  }
  LibSerialPort(const LibSerialPort&) = delete;
  LibSerialPort& operator=(const LibSerialPort&) = delete;

  const std::string& name() const override { return name_; }

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    // Returns once some bytes arrive, or 0 when the timeout passes with none.
    const sp_return got = sp_blocking_read_next(port_, into.data(), into.size(), timeout_ms(timeout_));
    if (got < 0) return fail(wrap(serialport_error(got), fmt::format("reading {}", name_)));
    return static_cast<std::size_t>(got);
  }

  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    const sp_return got = sp_nonblocking_read(port_, into.data(), into.size());
    if (got < 0) return fail(wrap(serialport_error(got), fmt::format("reading {}", name_)));
    return static_cast<std::size_t>(got);
  }

  Status write(std::span<const std::uint8_t> bytes) override {
    const sp_return sent = sp_blocking_write(port_, bytes.data(), bytes.size(), timeout_ms(timeout_));
    if (sent < 0) return fail(wrap(serialport_error(sent), fmt::format("writing {}", name_)));
    // A short count means the timeout passed before all bytes went out.
    if (static_cast<std::size_t>(sent) < bytes.size()) {
      return fail(write_timed_out(name_, static_cast<std::size_t>(sent), bytes.size()));
    }
    return {};
  }

  Status flush() override {
    if (const sp_return done = sp_drain(port_); done < 0) {
      return fail(wrap(serialport_error(done), fmt::format("flushing {}", name_)));
    }
    return {};
  }

  Status set_timeout(std::chrono::milliseconds timeout) override {
    // Each read and write uses timeout_ when it starts, so the new value holds from the next call
    // on.
    timeout_ = timeout;
    return {};
  }

  Status set_dtr(bool on) override {
    if (const sp_return done = sp_set_dtr(port_, on ? SP_DTR_ON : SP_DTR_OFF); done < 0) {
      return fail(wrap(serialport_error(done), fmt::format("setting DTR on {}", name_)));
    }
    return {};
  }

  const Waitable* waitable() const override { return this; }
  const WaitSource& wait_source() const override { return source_; }

 private:
  std::string name_;
  sp_port* port_;
  std::chrono::milliseconds timeout_;
  WaitSource source_;
};

Result<std::unique_ptr<SerialPort>> open_with_libserialport(std::string_view name, const SerialSettings& settings) {
  const std::string text(name);
  sp_port* port = nullptr;
  if (const sp_return found = sp_get_port_by_name(text.c_str(), &port); found < 0) return fail(serialport_error(found));
  if (const sp_return opened = sp_open(port, SP_MODE_READ_WRITE); opened < 0) {
    // errno is looked at first, so an EBUSY from the open is reported as the port being in use.
    Error error = errno == EBUSY ? open_error(EBUSY) : serialport_error(opened);
    sp_free_port(port);
    return fail(std::move(error));
  }
  int fd = -1;
  // Without a handle, fd is -1 and the flock below fails with an operating-system error.
  if (sp_get_port_handle(port, &fd) != SP_OK) fd = -1;
  if (auto claimed = claim_exclusively(fd); !claimed) {
    sp_close(port);
    sp_free_port(port);
    return fail(std::move(claimed.error()));
  }
  // Set only once the lock is held.
  forbid_other_opens(fd);
  // Made before the settings so that any failure below closes the port and clears TIOCEXCL through
  // the destructor.
  auto owned = std::make_unique<LibSerialPort>(text, port, settings.timeout);
  // The array is filled first, so all five setters run even after one fails; the first failure is
  // reported.
  const sp_return steps[] = {
      sp_set_baudrate(port, static_cast<int>(settings.baud)), sp_set_bits(port, 8), sp_set_parity(port, SP_PARITY_NONE),
      sp_set_stopbits(port, 1), sp_set_flowcontrol(port, SP_FLOWCONTROL_NONE)};
  for (const sp_return step : steps) {
    if (step < 0) return fail(serialport_error(step));
  }
  if (auto dtr = owned->set_dtr(settings.assert_dtr); !dtr) return fail(dtr.error());
  return owned;
}

// A virtual port: a pseudo-terminal, opened with termios because libserialport looks every port up
// in sysfs, where /dev/pts/N is not.
class TermiosPort final : public SerialPort, public Waitable {
 public:
  TermiosPort(std::string name, int fd, std::chrono::milliseconds timeout)
      : name_(std::move(name)), fd_(fd), timeout_(timeout), source_{fd} {}
  ~TermiosPort() override { ::close(fd_); }
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  const std::string& name() const override { return name_; }

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    const auto deadline = Clock::now() + timeout_;
    for (;;) {
      // The descriptor is nonblocking, so EAGAIN means nothing yet and wait_for sleeps until input
      // or the deadline.
      const ssize_t got = ::read(fd_, into.data(), into.size());
      if (got > 0) return static_cast<std::size_t>(got);
      // End of file, or EIO, is what a terminal reads once the other side has gone.
      if (got == 0 || errno == EIO) return fail("reading {}: the device went away", name_);
      if (errno != EAGAIN && errno != EINTR) return fail_errno("reading {}", name_);
      // One deadline covers the whole call; reaching it returns 0 bytes, as LibSerialPort does.
      if (!wait_for(POLLIN, deadline)) return std::size_t{0};
    }
  }

  Result<std::size_t> read_available(std::span<std::uint8_t> into) override {
    for (;;) {
      const ssize_t got = ::read(fd_, into.data(), into.size());
      if (got > 0) return static_cast<std::size_t>(got);
      if (got == 0 || errno == EIO) return fail("reading {}: the device went away", name_);
      // Nothing waiting is 0 bytes, not an error.
      if (errno == EAGAIN) return std::size_t{0};
      if (errno != EINTR) return fail_errno("reading {}", name_);
    }
  }

  Status write(std::span<const std::uint8_t> bytes) override {
    const auto deadline = Clock::now() + timeout_;
    const std::size_t total = bytes.size();
    while (!bytes.empty()) {
      const ssize_t sent = ::write(fd_, bytes.data(), bytes.size());
      if (sent > 0) {
        // A partial write advances through the span and retries; the deadline covers the whole
        // write.
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
      } else if (sent < 0 && errno == EIO) {
        return fail("writing {}: the device went away", name_);
      } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
        return fail_errno("writing {}", name_);
      } else if (!wait_for(POLLOUT, deadline)) {
        // Reports how many bytes went out before the deadline.
        return fail(write_timed_out(name_, total - bytes.size(), total));
      }
    }
    return {};
  }

  // Bytes written to a pseudo-terminal are already with the other side; tcdrain could only block.
  Status flush() override { return {}; }

  Status set_timeout(std::chrono::milliseconds timeout) override {
    timeout_ = timeout;
    return {};
  }

  Status set_dtr(bool on) override {
    int bits = TIOCM_DTR;
    // A pseudo-terminal has no modem lines; that is "no DTR line", not a failure.
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && errno != ENOTTY && errno != EINVAL) {
      return fail_errno("setting DTR on {}", name_);
    }
    return {};
  }

  const Waitable* waitable() const override { return this; }
  const WaitSource& wait_source() const override { return source_; }

 private:
  bool wait_for(short events, Clock::time_point deadline) const {
    for (;;) {
      // Recomputed on each pass so that an EINTR does not lengthen the wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd entry{fd_, events, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(left));
      if (ready > 0) return true;  // including POLLHUP: the next read or write reports it
      if (ready == 0) return false;
      // Any other poll error counts as ready, so the next read or write reports the real error.
      if (errno != EINTR) return true;
    }
  }

  std::string name_;
  int fd_;
  std::chrono::milliseconds timeout_;
  WaitSource source_;
};

// Only these nine rates are mapped; B0 marks any other rate as unsupported.
speed_t speed_constant(std::uint32_t baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

Result<std::unique_ptr<SerialPort>> open_with_termios(std::string_view name, const SerialSettings& settings) {
  const speed_t speed = speed_constant(settings.baud);
  if (speed == B0) return fail("{} baud is not a standard rate", settings.baud);
  const std::string path(name);
  // O_NOCTTY keeps the terminal from becoming our controlling terminal; O_NONBLOCK lets the read
  // and write loops poll against their deadlines.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(open_error(errno));
  // The port owns fd before any check, so every failure below closes it.
  auto port = std::make_unique<TermiosPort>(path, fd, settings.timeout);
  if (auto claimed = claim_exclusively(fd); !claimed) return fail(std::move(claimed.error()));
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) return fail(os_error(errno));
  ::cfmakeraw(&mode);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  mode.c_cflag |= CS8 | CLOCAL | CREAD;
  // No XON/XOFF, so those bytes pass through as data.
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  ::cfsetispeed(&mode, speed);
  ::cfsetospeed(&mode, speed);
  if (::tcsetattr(fd, TCSANOW, &mode) != 0) return fail(os_error(errno));
  ::tcflush(fd, TCIFLUSH);
  if (auto dtr = port->set_dtr(settings.assert_dtr); !dtr) return fail(dtr.error());
  return port;
}

// Virtual decks serve pseudo-terminals, which libserialport cannot open.
// A virtual deck offers its terminal under a name of its own that links to it.
bool is_pseudo_terminal(std::string_view name) {
  std::error_code error;
  const auto target = std::filesystem::canonical(std::filesystem::path(name), error);
  // When canonical fails, the name itself is tested; a link resolving into /dev/pts/ counts as a
  // pseudo-terminal.
  return (error ? std::string(name) : target.string()).starts_with("/dev/pts/");
}

}  // namespace

Result<std::vector<SerialPortInfo>> list_serial_ports() {
  std::vector<SerialPortInfo> ports;
  sp_port** list = nullptr;
  if (const sp_return listed = sp_list_ports(&list); listed < 0) {
    return fail(wrap(serialport_error(listed), "listing serial ports"));
  }
  // The list ends with a null entry.
  for (sp_port** entry = list; *entry != nullptr; ++entry) {
    SerialPortInfo info{sp_get_port_name(*entry), false, 0, 0, false};
    int vendor = 0;
    int product = 0;
    // Non-USB ports, and USB ports whose ids cannot be read, keep usb false and both ids 0.
    if (sp_get_port_transport(*entry) == SP_TRANSPORT_USB && sp_get_port_usb_vid_pid(*entry, &vendor, &product) == SP_OK) {
      info.usb = true;
      info.vendor_id = static_cast<std::uint16_t>(vendor);
      info.product_id = static_cast<std::uint16_t>(product);
    }
    ports.push_back(std::move(info));
  }
  sp_free_port_list(list);
  return ports;
}

bool serial_device_exists(std::string_view name) {
  std::error_code error;
  // The error_code overload turns errors such as a denied lookup into false instead of throwing.
  return std::filesystem::exists(std::filesystem::path(name), error);
}

Result<std::unique_ptr<SerialPort>> open_serial_port(std::string_view name, const SerialSettings& settings) {
  // Pseudo-terminals skip libserialport, which looks every port up in sysfs.
  if (is_pseudo_terminal(name)) return open_with_termios(name, settings);
  return open_with_libserialport(name, settings);
}

}  // namespace korrimand::platform
