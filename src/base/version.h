#pragma once

#include <string_view>

namespace korrimand {

/// The program's own version, written into the version messages.
inline constexpr std::string_view program_version = KORRIMAND_VERSION;

}  // namespace korrimand
