#pragma once
// The deck's side of a pseudo-terminal, for the virtual deck: the companion opens `device()` as if
// it were the board's serial port. Also the small waiting and signal helpers its loop needs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"

namespace korrimand::platform {

/// The controlling side of a pseudo-terminal; closed (and the device gone) when dropped.
/// Keeps the device open itself, so the companion's closing the port is not a hang-up.
class PseudoTerminal {
 public:
  virtual ~PseudoTerminal() = default;

  /// The device path the other side opens, such as "/dev/pts/7".
  [[nodiscard]] virtual const std::string& device() const = 0;

  /// What the other side has written, without waiting; 0 when nothing is there.
  [[nodiscard]] virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;

  /// Writes every byte, waiting at most 1 s for room; fails when the other side does not read.
  [[nodiscard]] virtual Status write(std::span<const std::uint8_t> bytes) = 0;

  /// The line rate the other side set last (its terminal speed), 0 when it is not a standard rate.
  [[nodiscard]] virtual std::uint32_t line_rate() const = 0;

  /// The handle `wait_for_input` waits on.
  [[nodiscard]] virtual int wait_handle() const = 0;
};

/// A new pseudo-terminal in raw mode at 115200 baud.
[[nodiscard]] Result<std::unique_ptr<PseudoTerminal>> open_pseudo_terminal();

/// Sleeps until one of the handles has input, the timeout passes or a signal arrives. The timeout
/// counts in microseconds: the virtual deck's emulated line schedules bytes that finely.
void wait_for_input(std::span<const int> handles, std::chrono::microseconds timeout);

/// From now on SIGINT and SIGTERM only set the flag below (and wake `wait_for_input`).
void catch_stop_signals();

/// True once SIGINT or SIGTERM arrived after `catch_stop_signals`.
[[nodiscard]] bool stop_requested();

}  // namespace korrimand::platform
