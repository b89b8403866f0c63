#pragma once
// The small tab-separated state files of the actions (toggles, timers): lines split into fields, and
// the whole file written.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace korrimand::actions {

/// The most a state file is read of: thousands of names, and a file beyond it is unreadable.
inline constexpr std::uint64_t state_file_limit = 1024 * 1024;

/// Whether `text` reads back as one field: it holds no tab and no line feed. A record with a name
/// that does not is left out of its file rather than read back as other records.
[[nodiscard]] bool fits_in_a_field(std::string_view text);

/// The fields of each line of `text`: lines end at a line feed, fields are split at every tab.
[[nodiscard]] std::vector<std::vector<std::string_view>> tsv_lines(std::string_view text);

/// Replaces the file `name` in `data_folder` with `text`, making the folder again when it has gone;
/// a failed write is ignored: the state has changed all the same. State that was never loaded from a
/// folder (an empty one) is kept in memory alone.
void write_state_file(const std::filesystem::path& data_folder, std::string_view name, std::string_view text);

}  // namespace korrimand::actions
