#pragma once
// The little-endian numbers of the card image, the frames and the hand-off's messages.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korrimand {

/// The 16-bit little-endian number at `offset`; the caller has checked that two bytes are there.
[[nodiscard]] inline std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

/// The 32-bit little-endian number at `offset`; the caller has checked that four bytes are there.
[[nodiscard]] inline std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(u16_at(bytes, offset) | (std::uint32_t{u16_at(bytes, offset + 2)} << 16));
}

/// Writes `value` as two little-endian bytes at `offset`; the caller has checked that they fit.
inline void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

/// Writes `value` as four little-endian bytes at `offset`; the caller has checked that they fit.
inline void put_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  put_u16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

/// Appends `value` as two little-endian bytes.
inline void append_u16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.resize(bytes.size() + 2);
  put_u16(bytes, bytes.size() - 2, value);
}

/// Appends `value` as four little-endian bytes.
inline void append_u32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  bytes.resize(bytes.size() + 4);
  put_u32(bytes, bytes.size() - 4, value);
}

}  // namespace korrimand
