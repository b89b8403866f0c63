#pragma once
// The deck's own reader of /DECK/CONFIG.BIN (layout in compile/config_format.h): checks a file
// whole before the deck trusts it, then answers questions about it without copying.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"
#include "compile/config_format.h"

namespace korrimand::vdeck {

/// One profile's entry of the profile table.
struct ProfileEntry {
  std::array<char, card::profile_name_size> name{};
  std::uint8_t page_count = 0;
  std::uint16_t first_page = 0;

  /// The name without its zero padding.
  [[nodiscard]] std::string_view name_text() const;
};

/// A checked configuration image: the counts, and views into the bytes it was checked on (which
/// must outlive it).
struct ConfigView {
  std::uint8_t cols = 0;
  std::uint8_t rows = 0;
  std::uint8_t profile_count = 0;
  std::uint16_t macro_steps = 0;
  std::uint32_t total_pages = 0;
  std::array<ProfileEntry, card::max_profiles> profiles{};
  std::span<const std::uint8_t> bytes;

  [[nodiscard]] std::size_t slots_per_page() const { return std::size_t{cols} * rows; }
  /// Macro step `index` (< macro_steps).
  [[nodiscard]] card::ActionCode macro_step(std::size_t index) const;
  /// The record of `slot` on page `page` of `profile` (all in range).
  [[nodiscard]] std::uint16_t icon(std::size_t profile, std::size_t page, std::size_t slot) const;
  [[nodiscard]] card::ActionCode tap(std::size_t profile, std::size_t page, std::size_t slot) const;
  [[nodiscard]] card::ActionCode hold(std::size_t profile, std::size_t page, std::size_t slot) const;

 private:
  [[nodiscard]] std::size_t record_offset(std::size_t profile, std::size_t page, std::size_t slot) const;
};

/// Checks a whole image and returns its view, or the reason the deck refuses it.
[[nodiscard]] Result<ConfigView> read_config(std::span<const std::uint8_t> bytes);

/// True for the grids the deck can show: 4x3, 4x2, 3x2 and 2x1.
[[nodiscard]] bool grid_on_ladder(std::uint8_t cols, std::uint8_t rows);

}  // namespace korrimand::vdeck
