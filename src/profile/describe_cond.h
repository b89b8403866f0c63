#pragma once
// Conditions in a few English words, as Studio lists them under a tile's alternates.

#include <string>

#include "profile/profile.h"

namespace korrimand {

/// "meeting within 5m", "toggle.mic is on", "cpu between 20 and 80.5", "not (app is code.exe)",
/// parts of "all" and "any" joined by " and " / " or " ("nothing" for none). Numbers are plain
/// decimals: 1.5 stays "1.5", 2.0 shows "2", never an exponent.
[[nodiscard]] std::string describe_cond(const Cond& cond);

}  // namespace korrimand
