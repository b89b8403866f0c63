#pragma once
// The virtual deck's end of the line to the companion, which opens `device()` as if it were the
// board's serial port. Linux: the controlling side of a pseudo-terminal. Windows: the server end of a
// named pipe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"
#include "platform/wait.h"

namespace korrimand::platform {

/// The deck's end of the line; closed (and the device gone) when dropped. Keeps the device open
/// itself, so the companion's closing the port is not a hang-up. Ready for
/// `wait_any` when the other side has written.
class DeckLine : public Waitable {
 public:
  virtual ~DeckLine() = default;

  /// The device path the other side opens, such as "/dev/pts/7" or "\\.\pipe\korrimand-deck-42-0".
  [[nodiscard]] virtual const std::string& device() const = 0;

  /// What the other side has written, without waiting; 0 when nothing is there.
  [[nodiscard]] virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;

  /// Writes every byte, waiting at most 1 s for room; fails when the other side does not read.
  [[nodiscard]] virtual Status write(std::span<const std::uint8_t> bytes) = 0;

  /// The line rate the other side set last (its terminal speed), 0 when it is not a standard rate.
  [[nodiscard]] virtual std::uint32_t line_rate() const = 0;

  /// Holds (or lets go of) what the other side writes: while held its writes find no room and wait,
  /// as they do with a deck that stopped taking bytes. Written bytes are not lost.
  [[nodiscard]] virtual Status hold_other_side(bool held) = 0;
};

/// A new line in raw mode at 115200 baud.
[[nodiscard]] Result<std::unique_ptr<DeckLine>> open_deck_line();

}  // namespace korrimand::platform
