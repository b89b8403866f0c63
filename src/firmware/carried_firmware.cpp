#include "firmware/carried_firmware.h"

#include <fmt/format.h>

#include "profile/assets.h"

namespace korrimand {

std::optional<CarriedFirmware> carried_firmware() {
  const auto hex = assets::firmware_hex();
  if (hex.empty()) return std::nullopt;
  // The configure step refuses a version that does not parse; 0.0.0 only guards that promise.
  return CarriedFirmware{hex, parse_version(assets::firmware_version()).value_or(Version{})};
}

std::optional<Version> carried_firmware_version() {
  const auto carried = carried_firmware();
  if (!carried) return std::nullopt;
  return carried->version;
}

std::string carried_firmware_description() {
  const auto version = carried_firmware_version();
  return version ? fmt::format("firmware {}", format_version(*version)) : std::string("no firmware image");
}

}  // namespace korrimand
