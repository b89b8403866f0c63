#pragma once
// The virtual deck's command line: its options and the usage text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "vdeck/deck.h"

namespace korrimand::vdeck {

struct Options {
  std::string name = "vdeck";
  std::optional<std::filesystem::path> card;  ///< absolute
  DeckIdentity identity;
  std::optional<Calibration> touch_model;  ///< how the panel reads touches; none: the fallback
  std::uint32_t baud = 0;           ///< 0: the line is not emulated
  std::uint32_t turnaround_ms = 0;
};

/// The `--help` text: options, control commands and fault switches.
[[nodiscard]] std::string usage_text();

/// "XO,XM,YO,YM" (or the four separated by spaces): the x origin and multiplier, then y's, of the
/// calibration a panel's readings would need.
[[nodiscard]] Result<Calibration> parse_touch_model(std::span<const std::string_view> numbers);

/// Reads "--flag value" pairs; the error of an unknown or incomplete option ends with the usage text.
[[nodiscard]] Result<Options> parse_options(const std::vector<std::string_view>& args);

}  // namespace korrimand::vdeck
