#pragma once
// How large a condition may grow: the readers of profiles and of package rules refuse a tree too
// deep or too big to be read at a glance (and to be evaluated on every tick).

#include "base/error.h"
#include "profile/profile.h"

namespace korrimand {

inline constexpr int max_condition_depth = 4;
inline constexpr int max_condition_parts = 32;

/// "a condition nested more than 4 deep is not readable", "a condition of more than 32 parts is not
/// readable", or nothing. `not` nodes count as a level and as a part.
[[nodiscard]] Status check_condition_shape(const Cond& cond);

}  // namespace korrimand
