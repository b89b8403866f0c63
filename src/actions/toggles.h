#pragma once
// Named on/off states that "toggle" tiles flip, kept by the daemon and in deck-toggles.tsv (one
// "name\t1" or "name\t0" line per toggle ever flipped, in name order), written whole after every
// flip.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace korrimand::actions {

using ToggleMap = std::map<std::string, bool, std::less<>>;

inline constexpr std::string_view toggles_file_name = "deck-toggles.tsv";

/// The file's lines: split at tabs, the second field trimmed, on when it is exactly "1"; a line
/// with fewer than two fields is skipped.
[[nodiscard]] ToggleMap parse_toggles(std::string_view text);
[[nodiscard]] std::string format_toggles(const ToggleMap& toggles);

struct Toggles {
  ToggleMap states;              ///< every toggle ever flipped
  std::filesystem::path folder;  ///< the data folder that holds deck-toggles.tsv
};

/// The toggles of deck-toggles.tsv in `data_folder` (none when the file is missing or unreadable).
[[nodiscard]] Toggles load_toggles(const std::filesystem::path& data_folder);

/// On or off; a toggle never flipped is off.
[[nodiscard]] bool toggle_state(const Toggles& toggles, std::string_view name);

/// Flips the toggle, rewrites deck-toggles.tsv in its folder (a failed write is ignored: the state
/// has changed all the same) and returns the new state.
bool flip_toggle(Toggles& toggles, std::string_view name);

}  // namespace korrimand::actions
