#pragma once
// The deck firmware that the program carries: an Intel HEX text and its version, both build inputs
// (KORRIMAND_FIRMWARE_HEX and KORRIMAND_FIRMWARE_VERSION, checked when CMake configures). A build may
// carry none; then there is nothing to offer or write without a user's file, and every place that
// would show the carried version says so.

#include <optional>
#include <string>
#include <string_view>

#include "base/version.h"

namespace korrimand {

struct CarriedFirmware {
  std::string_view hex;  ///< Intel HEX text, known to parse and to fit below the bootloader
  Version version;
};

/// The carried image, when this build has one.
[[nodiscard]] std::optional<CarriedFirmware> carried_firmware();

/// The version of the carried image, when this build has one.
[[nodiscard]] std::optional<Version> carried_firmware_version();

/// "firmware 0.2.1", or "no firmware image" in a build that carries none.
[[nodiscard]] std::string carried_firmware_description();

/// Why `flash` without a file cannot run in a build without an image.
inline constexpr std::string_view no_carried_firmware_message =
    "this build of Korrimand carries no firmware image - name a .hex file: korrimand flash firmware.hex";

}  // namespace korrimand
