#pragma once
// Intel HEX text to one flat flash image from address 0, refusing anything that would reach the
// bootloader's area.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace korrimand {

/// The bootloader occupies the flash from this byte address upwards.
inline constexpr std::size_t application_flash_end = 0x7000;

/// The image from address 0 to the highest byte written; unwritten bytes are 0xFF (erased flash).
/// Errors name the 1-based line, counting empty lines.
[[nodiscard]] Result<std::vector<std::uint8_t>> parse_hex(std::string_view text);

/// Intel HEX of an image of at most 64 KiB from address 0: 16-byte data records, then the end-of-file
/// record, each line ending in CRLF (the form the deck firmware's build writes).
[[nodiscard]] std::string format_hex(std::span<const std::uint8_t> image);

}  // namespace korrimand
