#pragma once
// The virtual deck's answer to `state`: what the deck shows and knows, as JSON for tests and scripts.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vdeck/deck.h"

namespace korrimand::vdeck {

/// One file on the card, with its size and CRC-32.
struct CardFile {
  std::string path;
  std::uint32_t size = 0;
  std::uint32_t crc32 = 0;
};

/// What the edge adds to the deck's own state.
struct EdgeState {
  std::string_view name;
  std::string_view mode;  ///< "sketch", "bootloader" or "unplugged"
  std::string_view port;  ///< the pseudo-terminal, empty while unplugged
  std::span<const CardFile> files;
};

/// Two-space pretty JSON: name, mode, port, firmware, unit id, config, profile, page, armed, typed keys,
/// presses, files, strip, palette, calibration and the decoder's counts, in that order.
[[nodiscard]] std::string state_json(const EdgeState& edge, const Deck& deck);

}  // namespace korrimand::vdeck
