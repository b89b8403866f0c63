#pragma once
// The program's version, and the versions of firmware and packages: three numbers 0-255, written
// "{}.{}.{}", compared part by part.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand {

/// The program's own version, written into the version messages.
inline constexpr std::string_view program_version = KORRIMAND_VERSION;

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
