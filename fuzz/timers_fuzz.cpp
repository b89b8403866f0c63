// deck-timers.tsv as the start-up reads it. What it reads writes back as a file that reads the same.

#include "actions/timers.h"
#include "fuzz_input.h"
#include "fuzz_target.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(timers) {
  const auto timers = actions::parse_timers(as_text(std::span<const std::uint8_t>(data, size)));
  check(actions::parse_timers(actions::format_timers(timers)) == timers, "written timers read back the same");
  for (const auto& [name, timer] : timers) {
    (void)actions::elapsed_seconds(timer, 1741593600);
    (void)actions::pressed(timer, "start", 300, 1741593600);
  }
  return 0;
}

}  // namespace korrimand::fuzz
