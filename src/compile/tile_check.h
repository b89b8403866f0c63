#pragma once
// The rules one tile must keep by itself, whatever the other tiles hold: its jumps land, its actions
// encode, its alternates, toggles, timers, repeats and links are well formed, and its face's colour
// and picture read. The compiler runs them on every slot; Studio runs them as the user edits, so
// what Studio marks is what the compiler refuses.

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "compile/chord.h"
#include "compile/config_format.h"
#include "profile/profile.h"

namespace korrimand {

/// Whether an alternate may swap this tap: only taps the deck hands to the PC (PC-side actions and
/// media keys) pass through the daemon, where the swap happens.
[[nodiscard]] bool swappable(const card::ActionCode& tap);

/// Every rule of a tile except its face's, the checks the compiler makes before it encodes the tile
/// into the card's tables. `profile` holds the tile; `profile_count` is how many profiles a jump can
/// reach.
[[nodiscard]] Status check_tile_rules(const TileSpec& tile, const Profile& profile, std::size_t profile_count,
                                      const ChordTranslator& translate);

/// The face's rules and then the others: the whole of what the compiler would refuse in this tile.
/// Pictures are found relative to `profiles_folder`.
[[nodiscard]] Status check_tile(const TileSpec& tile, const Profile& profile, std::size_t profile_count,
                                const std::filesystem::path& profiles_folder, const ChordTranslator& translate);

/// How a compile error names the tile it is about: its profile, its page and place counted from 1,
/// and its label.
[[nodiscard]] std::string tile_whereabouts(const std::string& profile, std::size_t page, std::size_t slot,
                                           const std::string& label);

}  // namespace korrimand
