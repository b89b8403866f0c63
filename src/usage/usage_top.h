#pragma once
// `korrimand usage top`: what the usage log says about one profile, as the lines the verb logs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.h"
#include "usage/usage_log.h"

namespace korrimand::usage {

/// "LABEL (pPtT)" with page and tile counted from 1, or "pPtT" when the profile has no labelled tile
/// there (or is not known: `profile` null).
[[nodiscard]] std::string describe_tile(const Profile* profile, TilePlace place);

/// The report lines for the profile called `name` (`profile` null when no profile has that name):
/// the evidence, the five most likely tiles, what follows the first four, the tiles never pressed.
[[nodiscard]] std::vector<std::string> usage_top(std::string_view name, const Profile* profile, std::string_view log,
                                                 std::int64_t now);

}  // namespace korrimand::usage
