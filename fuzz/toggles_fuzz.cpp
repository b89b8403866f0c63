// deck-toggles.tsv as the start-up reads it. What it reads writes back as a file that reads the same.

#include "actions/toggles.h"
#include "fuzz_input.h"
#include "fuzz_target.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(toggles) {
  const auto toggles = actions::parse_toggles(as_text(std::span<const std::uint8_t>(data, size)));
  check(actions::parse_toggles(actions::format_toggles(toggles)) == toggles, "written toggles read back the same");
  return 0;
}

}  // namespace korrimand::fuzz
