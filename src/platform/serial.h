#pragma once
// Serial ports with their USB identity: the deck's link and the bootloader's port. Linux: real USB
// ports through libserialport; pseudo-terminals (the virtual decks' ports, which ports/virtual_ports.h
// merges into the list) opened with termios. Windows: COM ports through SetupAPI and the comm API.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/wait.h"

namespace korrimand::platform {

/// One port as the OS lists it.
struct SerialPortInfo {
  std::string name;  ///< what `open_serial_port` takes: "/dev/ttyACM0", "/dev/pts/7", "COM7"
  bool usb = false;  ///< only USB ports carry the ids below
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  bool is_virtual = false;  ///< registered by a virtual deck
};

/// The OS's own serial ports, in its order.
[[nodiscard]] Result<std::vector<SerialPortInfo>> list_serial_ports();

/// Whether a device of that name is there to open now ("/dev/pts/7" exists, "COM9" is defined); the
/// virtual port registry passes over entries whose device has gone.
[[nodiscard]] bool serial_device_exists(std::string_view name);

/// How a port is opened: 8 data bits, no parity, one stop bit and no flow control always.
struct SerialSettings {
  std::uint32_t baud = 115200;
  std::chrono::milliseconds timeout{50};  ///< for each read, and for each write as a whole
  bool assert_dtr = true;
};

/// One open port, closed when dropped. Used by one thread at a time.
/// Errors of every call but the open name the port ("reading /dev/ttyACM0: ...").
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  /// The name the port was opened by.
  [[nodiscard]] virtual const std::string& name() const = 0;

  /// Reads what arrives within the timeout, at most `into.size()` bytes; 0 when nothing came.
  [[nodiscard]] virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;

  /// Reads what has already arrived, at most `into.size()` bytes, without waiting; 0 when nothing has.
  [[nodiscard]] virtual Result<std::size_t> read_available(std::span<std::uint8_t> into) = 0;

  /// Writes every byte within the timeout, or fails.
  [[nodiscard]] virtual Status write(std::span<const std::uint8_t> bytes) = 0;

  /// Waits until written bytes have left the PC.
  [[nodiscard]] virtual Status flush() = 0;

  /// Changes the timeout of later reads and writes.
  [[nodiscard]] virtual Status set_timeout(std::chrono::milliseconds timeout) = 0;

  /// Raises or lowers DTR. A port without a DTR line (a pseudo-terminal) succeeds and does nothing.
  [[nodiscard]] virtual Status set_dtr(bool on) = 0;

  /// What `wait_any` waits on for this port's input; null for a port no OS object stands behind (a
  /// test's stand-in).
  [[nodiscard]] virtual const Waitable* waitable() const { return nullptr; }
};

/// The error of a write the port did not take within its timeout: "writing COM7: timed out after 40 of
/// 96 bytes". A deck that is only busy gives this; a gone one gives another.
[[nodiscard]] inline Error write_timed_out(std::string_view port, std::size_t sent, std::size_t total) {
  return wrap(make_error("timed out after {} of {} bytes", sent, total), fmt::format("writing {}", port));
}

/// True for an error `write_timed_out` made, whatever context was added around it.
[[nodiscard]] inline bool is_write_timeout(const Error& error) {
  for (const Error* at = &error; at != nullptr; at = at->cause.get()) {
    if (at->message.starts_with("timed out after ")) return true;
  }
  return false;
}

/// Opens the named port with the settings. The error is the reason alone; callers say which port
/// they were opening ("opening {}"), as their messages require.
[[nodiscard]] Result<std::unique_ptr<SerialPort>> open_serial_port(std::string_view name,
                                                                   const SerialSettings& settings);

}  // namespace korrimand::platform
