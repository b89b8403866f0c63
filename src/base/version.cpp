/*
 * Reads and writes versions as three dot-separated numbers; format_version writes the form
 * parse_version reads.
 */
#include "base/version.h"

#include <fmt/format.h>

#include "base/text.h"

namespace korrimand {

std::optional<Version> parse_version(std::string_view text) {
  text = trim(text);
  std::uint8_t parts[3] = {};
  for (int index = 0; index < 3; ++index) {
    const auto dot = text.find('.');
    if ((dot == std::string_view::npos) != (index == 2)) return std::nullopt;
    const auto part = parse_byte(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts[index] = static_cast<std::uint8_t>(*part);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

std::string format_version(const Version& version) {
  return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

}  // namespace korrimand
