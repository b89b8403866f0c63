#pragma once
// What `compile` produces: the bytes of /DECK/CONFIG.BIN, the distinct faces, and the tables the PC
// keeps to answer the deck.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compile/config_format.h"
#include "profile/profile.h"

namespace korrimand {

/// One distinct face, stored on the card as /DECK/ICONS/{id:04}.RAW.
struct CompiledIcon {
  std::uint16_t id = 0;
  std::vector<std::uint8_t> raw;
};

/// Per profile: tiles that only the PC can answer, tiles bound to anything, and live tiles.
struct ProfileStats {
  int pc_only_bound = 0;
  int bound = 0;
  int live = 0;
  bool operator==(const ProfileStats&) const = default;
};

/// Per tile record: whether the tap runs on the PC (so alternates may swap it), and its arg byte.
struct SlotTap {
  bool swappable = false;
  std::uint8_t arg = 0;
  bool operator==(const SlotTap&) const = default;
};

/// The result of one compilation, owned by its caller.
struct CompiledConfig {
  std::vector<std::uint8_t> image;   ///< /DECK/CONFIG.BIN
  std::vector<CompiledIcon> icons;   ///< in id order, ids 0, 1, 2, ...
  std::vector<ActionSpec> pc_actions;  ///< entry i answers action id i
  std::vector<SlotTap> slot_taps;      ///< one per tile record, in record order
  std::vector<std::uint16_t> first_pages;
  std::vector<ProfileStats> profile_stats;
  int cols = 4;
  int rows = 3;
  std::set<std::string> toggle_states;
  std::map<std::string, std::uint32_t> timer_secs;
};

}  // namespace korrimand
