// device.json as `load_settings` reads it (never failing: anything wrong gives the defaults). What it
// reads writes back as a file that reads back the same.

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "profile/settings.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(device_json) {
  const Settings settings = settings_from_json(as_text(std::span<const std::uint8_t>(data, size)));
  const auto written = settings_to_json(settings);
  check(written.has_value(), "settings that were read can be written");
  check(settings_from_json(*written) == settings, "written settings read back the same");
  return 0;
}

}  // namespace korrimand::fuzz
