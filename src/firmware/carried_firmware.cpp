#include "firmware/carried_firmware.h"

namespace korrimand {

// The image becomes a build input with the embedded assets; until then only its version is known.
std::optional<CarriedFirmware> carried_firmware() { return std::nullopt; }

std::string carried_firmware_version_text() { return "0.2.1"; }

}  // namespace korrimand
