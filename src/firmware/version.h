#pragma once
// Firmware and package versions: three numbers 0-255, written "{}.{}.{}", compared part by part.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand {

struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  std::uint8_t patch = 0;
  auto operator<=>(const Version&) const = default;
};

/// Trims, splits at ".", and reads exactly three decimal parts 0-255; anything else is no version.
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

/// "{}.{}.{}".
[[nodiscard]] std::string format_version(const Version& version);

}  // namespace korrimand
