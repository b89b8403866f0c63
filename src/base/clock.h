#pragma once

#include <chrono>
#include <cstdint>

namespace korrimand {

/// Seconds since 1970 by the system clock, as the state files and the daemon's clocks count them; a
/// clock set before 1970 reads 0.
[[nodiscard]] inline std::int64_t unix_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

}  // namespace korrimand
