#pragma once
// `selftest`: the checks of a connected deck, which it leaves as it was apart from redraws and the
// palette, printed as a PASS/FAIL table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/version.h"
#include "link/link.h"

namespace korrimand {

/// What a deck must have to pass.
inline constexpr std::uint16_t expected_panel_id = 0x9341;
inline constexpr std::uint16_t expected_width = 320;
inline constexpr std::uint16_t expected_height = 240;
inline constexpr std::uint16_t minimum_free_ram = 300;
inline constexpr double minimum_blit_rate = 200.0;

/// Whether the companion draws for a panel of this size: the self-test's geometry check, and the
/// factory's reason to reject a board before anything is written to it.
[[nodiscard]] bool drives_panel_size(std::uint16_t width, std::uint16_t height);

/// The outer message of a failed connection in `selftest` and `factory`.
inline constexpr std::string_view no_deck_answered = "no deck answered - check the cable, and quit a running daemon from the tray";

/// One row of the table.
struct CheckRow {
  std::string label;
  std::string detail;
  bool pass = false;
  bool operator==(const CheckRow&) const = default;
};

/// The rows that follow from the handshake alone: link, panel, geometry, free RAM, firmware (against
/// `carried`, the image this build carries) and unit id.
[[nodiscard]] std::vector<CheckRow> device_rows(const link::DeviceInfo& device, const std::optional<Version>& carried);

/// The card row from SHOWING's payload, or the error of waiting for it.
[[nodiscard]] CheckRow card_row(const Result<std::vector<std::uint8_t>>& showing);

/// The blit row: `frames` BLIT frames sent in `seconds` (none elapsed counts as infinitely fast).
[[nodiscard]] CheckRow blit_row(std::size_t frames, double seconds);

/// The hid row from the keyboard self-test's outcome.
[[nodiscard]] CheckRow hid_row(const Result<bool>& arrived);

/// "PASS link      protocol v3".
[[nodiscard]] std::string format_row(const CheckRow& row);

/// The `selftest` verb: connects, runs every check, logs the table; fails when a check failed.
[[nodiscard]] Status run_selftest();

}  // namespace korrimand
