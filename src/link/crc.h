#pragma once
// The two checksums of the device link: CRC-8 over every frame, CRC-32 over every card file.

#include <cstdint>
#include <span>

namespace korrimand::link {

/// CRC-8, polynomial 0x07, initial value 0, no reflection, no final XOR ("123456789" gives 0xF4).
[[nodiscard]] std::uint8_t crc8(std::span<const std::uint8_t> bytes, std::uint8_t crc = 0);

/// The reflected IEEE CRC-32, as zlib and PNG compute it ("123456789" gives 0xCBF43926). Pass the
/// previous result to continue over more bytes; start from 0.
[[nodiscard]] std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace korrimand::link
