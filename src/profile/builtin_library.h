#pragma once
// The tile library that the program carries (assets/library.json), beside the user's own.

#include <vector>

#include "profile/profile.h"

namespace korrimand {

/// The built-in entries, read once on first use. The text is checked when the program is built, so
/// a failure here is a broken build: it is logged and the program stops.
[[nodiscard]] const std::vector<Entry>& builtin_library();

}  // namespace korrimand
