#pragma once
// The small tab-separated state files of the actions (toggles, timers): lines split into fields.

#include <string_view>
#include <vector>

namespace korrimand::actions {

/// The fields of each line of `text`: lines end at a line feed, fields are split at every tab.
[[nodiscard]] std::vector<std::vector<std::string_view>> tsv_lines(std::string_view text);

}  // namespace korrimand::actions
