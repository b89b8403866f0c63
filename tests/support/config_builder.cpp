/*
 * Writes a CONFIG.BIN image in order: the magic, a header with cols, rows, the profile count and
 * the macro step count, one entry per profile (fixed-size name, page count, first page index), the
 * macro steps, then every page's tiles. The action-code helpers build the 4-byte codes those
 * tables hold.
 */
#include "support/config_builder.h"

#include <algorithm>

namespace korrimand::test {
namespace {

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_code(std::vector<std::uint8_t>& out, card::ActionCode code) {
  out.insert(out.end(), {code.kind, code.arg, code.b2, code.b3});
}

}  // namespace

std::vector<std::uint8_t> build_config(const TestConfig& config) {
  std::vector<std::uint8_t> out(card::config_magic.begin(), card::config_magic.end());
  out.push_back(config.cols);
  out.push_back(config.rows);
  out.push_back(static_cast<std::uint8_t>(config.profiles.size()));
  put_u16(out, static_cast<std::uint16_t>(config.macro_steps.size()));
  std::uint16_t first_page = 0;
  for (const auto& profile : config.profiles) {
    // Names are cut or zero-padded to profile_name_size bytes; the counts are cast to 8 or 16
    // bits, so larger counts wrap.
    std::array<std::uint8_t, card::profile_name_size> name{};
    std::copy_n(profile.name.begin(), std::min(profile.name.size(), name.size()), name.begin());
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<std::uint8_t>(profile.pages.size()));
    // Pages are numbered across profiles: profiles of 2 and 3 pages get first pages 0 and 2.
    put_u16(out, first_page);
    first_page = static_cast<std::uint16_t>(first_page + profile.pages.size());
  }
  for (const auto step : config.macro_steps) put_code(out, step);
  // Every page writes cols * rows slots; slots past a page's tiles are written as default
  // TestTiles, and extra tiles are dropped.
  const std::size_t slots = std::size_t{config.cols} * config.rows;
  for (const auto& profile : config.profiles) {
    for (const auto& page : profile.pages) {
      for (std::size_t slot = 0; slot < slots; ++slot) {
        const TestTile tile = slot < page.size() ? page[slot] : TestTile{};
        put_u16(out, tile.icon);
        put_code(out, tile.tap);
        put_code(out, tile.hold);
      }
    }
  }
  return out;
}

card::ActionCode chord(std::uint8_t modifiers, std::uint8_t key, std::uint8_t second) {
  return {static_cast<std::uint8_t>(card::ActionKind::chord), modifiers, key, second};
}

card::ActionCode code(card::ActionKind kind, std::uint8_t arg, std::uint8_t b2, std::uint8_t b3) {
  return {static_cast<std::uint8_t>(kind), arg, b2, b3};
}

card::ActionCode confirmed(card::ActionCode action) {
  // The confirm mark is OR'd into the kind byte, leaving the other three bytes as they were.
  action.kind |= card::confirm_mark;
  return action;
}

card::ActionCode macro(std::uint8_t steps, std::uint16_t first) {
  // first is split across b2 (low byte) and b3 (high byte): first 300 gives b2 44 and b3 1.
  return code(card::ActionKind::macro, steps, static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(first >> 8));
}

}  // namespace korrimand::test
