#pragma once
// The board's Caterina bootloader as the virtual deck plays it: the AVR109 command set that both
// the companion's flasher and avrdude speak, over a 32 KiB flash of an ATmega32U4 whose top 4 KiB
// hold the bootloader itself and refuse writes.
//
// Firmware version convention: an image carries its version as the ASCII text "KORRIMAND-FW "
// followed by "major.minor.patch" (three decimal numbers 0-255) and a NUL, anywhere in the
// application flash. After a flash the deck reports the first such version found; an image without
// one leaves the deck reporting the version it was started with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vdeck/deck.h"

namespace korrimand::vdeck {

inline constexpr std::string_view firmware_version_tag = "KORRIMAND-FW ";

/// Ways the bootloader can differ from the board's, for testing the flasher's handling of them.
struct BootloaderFaults {
  std::optional<std::uint16_t> block_size;     ///< "b" reports this size; none: answers "N" (no block mode)
  std::optional<std::uint32_t> corrupt_read;   ///< this byte address reads back with every bit flipped
};

/// The bootloader's state and the board's flash. Fixed buffers; not thread-safe.
class Bootloader {
 public:
  static constexpr std::size_t flash_size = 32768;
  static constexpr std::size_t application_size = 28672;  ///< the top 4 KiB are the bootloader's
  static constexpr std::size_t eeprom_size = 1024;
  static constexpr std::uint16_t page_size = 128;
  static constexpr std::uint32_t silence_limit_ms = 8000;
  static constexpr std::array<std::uint8_t, 3> signature = {0x1E, 0x95, 0x87};  ///< ATmega32U4

  /// A board whose application flash holds a stand-in sketch that carries `version`.
  explicit Bootloader(Version version);

  /// The bootloader starts (after a reset): no command pending, address 0, the silence clock running.
  void enter(std::uint64_t now_ms);

  /// Bytes from the PC; answers collect in `output`.
  void receive(std::span<const std::uint8_t> bytes, std::uint64_t now_ms);

  /// Answers not yet taken.
  [[nodiscard]] std::span<const std::uint8_t> output() const { return {output_.data(), output_size_}; }
  void clear_output() { output_size_ = 0; }

  /// True once "E" was answered or 8 s passed without a byte: the sketch starts.
  [[nodiscard]] bool finished(std::uint64_t now_ms) const;

  [[nodiscard]] std::span<const std::uint8_t> flash() const { return flash_; }

  /// The version the application flash carries (convention above), if any.
  [[nodiscard]] std::optional<Version> image_version() const;

  /// Faults stay set across restarts until they are changed.
  [[nodiscard]] BootloaderFaults& faults() { return faults_; }

 private:
  void start_command(std::uint8_t command);
  void run_command();
  void reply(std::span<const std::uint8_t> bytes);
  void reply(std::uint8_t byte) { reply(std::span<const std::uint8_t>(&byte, 1)); }
  void block_write();
  void block_read();

  std::array<std::uint8_t, flash_size> flash_{};
  std::array<std::uint8_t, eeprom_size> eeprom_{};
  std::uint32_t address_ = 0;  ///< byte address
  std::uint8_t command_ = 0;
  std::array<std::uint8_t, 3 + 256> arguments_{};
  std::size_t have_ = 0;
  std::size_t need_ = 0;
  bool pending_ = false;
  bool exited_ = false;
  std::uint64_t last_byte_ms_ = 0;
  std::array<std::uint8_t, 1024> output_{};
  std::size_t output_size_ = 0;
  BootloaderFaults faults_{page_size, std::nullopt};
};

}  // namespace korrimand::vdeck
