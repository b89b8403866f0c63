#pragma once
// Named on/off states that "toggle" tiles flip, kept for the whole process and in deck-toggles.tsv
// (one "name\t1" or "name\t0" line per toggle ever flipped, in name order), written whole after
// every flip. Thread-safe: one lock, held only for a lookup, a flip or the file's text.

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

/// Replaces the process's toggles with those of deck-toggles.tsv in `data_folder` (none when the
/// file is missing or unreadable).
void load_toggles(const std::filesystem::path& data_folder);

/// On or off; a toggle never flipped is off.
[[nodiscard]] bool toggle_state(std::string_view name);

/// Every toggle ever flipped with its state.
[[nodiscard]] ToggleMap all_toggles();

/// Flips the toggle, rewrites deck-toggles.tsv in the data folder (a failed write is ignored: the
/// state has changed all the same) and returns the new state.
bool flip_toggle(std::string_view name);

}  // namespace korrimand::actions
