#pragma once
// Colours that several render tests name; one definition, since the tests compile in batches.

#include "profile/profile_rules.h"

namespace korrimand::test {

inline constexpr Rgb black{0, 0, 0};

}  // namespace korrimand::test
