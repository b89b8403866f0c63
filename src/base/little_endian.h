#pragma once
// Reading the little-endian numbers of the card image and the frames.

#include <cstddef>
#include <cstdint>
#include <span>

namespace korrimand {

/// The 16-bit little-endian number at `offset`; the caller has checked that two bytes are there.
[[nodiscard]] inline std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace korrimand
