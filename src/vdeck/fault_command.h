#pragma once
// The `fault` control command of the virtual deck: its syntax, written once for the usage text and
// the error, and what each switch sets.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "vdeck/bootloader.h"
#include "vdeck/deck.h"

namespace korrimand::vdeck {

inline constexpr std::string_view fault_syntax =
    "fault drop N | corrupt N | nak PATH [open|write|close|delete] | ignore-hello [on|off] | unplug-after N | "
    "slow MS | stall on|off | block-size N|none | corrupt-read ADDR | clear";

/// The switches a fault command reaches: the deck's, the bootloader's, and the edge's answer delay
/// and stall (the line taking nothing from the PC).
struct FaultTargets {
  Deck& deck;
  Bootloader& bootloader;
  std::uint32_t& slow_ms;
  bool& stalled;
};

/// Applies "fault ..." (`words` starts with "fault"); the error is the reason or, for a command it
/// does not know, the syntax.
[[nodiscard]] Status apply_fault_command(std::span<const std::string_view> words, const FaultTargets& targets);

}  // namespace korrimand::vdeck
