#pragma once
// `korrimand-virtual-deck ctl NAME COMMAND...`: sends one command to a running virtual deck and
// prints its answer.

#include <string_view>
#include <vector>

namespace korrimand::vdeck {

/// The process's exit code: 0 for an answer, 1 for an "error:" answer or no deck, 2 for too few words.
[[nodiscard]] int run_control(const std::vector<std::string_view>& args);

}  // namespace korrimand::vdeck
