#pragma once
// Writing one file to the deck's card: OPEN, WRITE chunks of 96 bytes, CLOSE with the CRC-32, each
// answered before the next.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "link/link.h"

namespace korrimand::link {

/// Writes `bytes` to `card_path` on the deck's card, replacing the file there.
[[nodiscard]] Status write_file(Link& link, std::string_view card_path, std::span<const std::uint8_t> bytes);

}  // namespace korrimand::link
