// A profile file as the profiles folder is read. A profile it accepts writes back (its text being
// UTF-8) as a file that reads back as the same profile and writes the same text again.

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "profile/profile_json.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(profile) {
  const auto profile = profile_from_json(as_text(std::span<const std::uint8_t>(data, size)));
  if (!profile) return 0;
  const auto written = profile_to_json(*profile);
  if (!written) return 0;  // text that is not UTF-8 is refused by the writer, by design
  const auto again = profile_from_json(*written);
  check(again.has_value(), "a written profile reads back");
  check(*again == *profile, "a written profile reads back as the same profile");
  const auto rewritten = profile_to_json(*again);
  check(rewritten && *rewritten == *written, "a profile read back writes the same text");
  return 0;
}

}  // namespace korrimand::fuzz
