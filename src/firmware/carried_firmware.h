#pragma once
// The deck firmware that the program carries: an Intel HEX text and its version, both build inputs.
// A build may carry none; then there is nothing to offer or write without a user's file.

#include <optional>
#include <string>
#include <string_view>

namespace korrimand {

struct CarriedFirmware {
  std::string_view hex;           ///< Intel HEX text
  std::string_view version_text;  ///< "{}.{}.{}"
};

/// The carried image, when this build has one.
[[nodiscard]] std::optional<CarriedFirmware> carried_firmware();

/// The carried version for messages, or "none" when this build carries no image.
[[nodiscard]] std::string carried_firmware_version_text();

/// Why `flash` without a file cannot run in a build without an image.
inline constexpr std::string_view no_carried_firmware_message =
    "this build of Korrimand carries no firmware image - name a .hex file: korrimand flash firmware.hex";

}  // namespace korrimand
