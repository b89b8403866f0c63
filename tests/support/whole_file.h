#pragma once
// The bound a test passes when it reads back a file of its own making: none.

#include <cstdint>
#include <limits>

namespace korrimand::test {

inline constexpr std::uint64_t whole_file = std::numeric_limits<std::uint64_t>::max();

}  // namespace korrimand::test
