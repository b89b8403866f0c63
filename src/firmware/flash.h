#pragma once
// Writing firmware through the board's bootloader: the 1200-baud touch that hands the sketch over,
// the bootloader's port, and the AVR109 dialogue with a read-back of every page.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/serial.h"

namespace korrimand {

/// Receives one line per step of a firmware update, in order, on the updating thread.
using ProgressSink = std::function<void(std::string_view line)>;

/// An image ready to be written, and the label that names it in messages.
struct FlashImage {
  std::string label;
  std::vector<std::uint8_t> bytes;
};

/// The serial ports and the clock as the flasher sees them; tests swap in fakes.
struct FlashPorts {
  std::function<Result<std::vector<platform::SerialPortInfo>>()> list;
  std::function<Result<std::unique_ptr<platform::SerialPort>>(std::string_view, const platform::SerialSettings&)> open;
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

/// The machine's own ports and clock.
[[nodiscard]] FlashPorts system_flash_ports();

/// Reads and parses a user's Intel HEX file, or the carried image without one.
[[nodiscard]] Result<FlashImage> load_flash_image(const std::optional<std::filesystem::path>& file);

/// Finds or wakes the bootloader, forgets the sync cache in `data_folder`, writes and verifies.
[[nodiscard]] Status write_firmware(const FlashPorts& ports, const FlashImage& image, const ProgressSink& progress,
                                    const std::filesystem::path& data_folder);

/// The whole update with the machine's ports: load, then write.
[[nodiscard]] Status flash_firmware(const std::optional<std::filesystem::path>& file, const ProgressSink& progress);

}  // namespace korrimand
