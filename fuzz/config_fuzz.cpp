// CONFIG.BIN as the deck reads it on RELOAD: the whole check, then, for an image it accepts, every
// question the deck asks of it (each profile's pages and tiles, each macro step).

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "vdeck/config_reader.h"

namespace korrimand::fuzz {

KORRIMAND_FUZZ_TARGET(config) {
  const auto view = vdeck::read_config(std::span<const std::uint8_t>(data, size));
  if (!view) return 0;
  check(vdeck::grid_on_ladder(view->cols, view->rows), "an accepted image has a grid on the ladder");
  unsigned checksum = 0;
  for (std::size_t profile = 0; profile < view->profile_count; ++profile) {
    checksum += static_cast<unsigned>(view->profiles[profile].name_text().size());
    for (std::size_t page = 0; page < view->profiles[profile].page_count; ++page) {
      for (std::size_t slot = 0; slot < view->slots_per_page(); ++slot) {
        checksum += view->icon(profile, page, slot);
        checksum += view->tap(profile, page, slot).kind;
        checksum += view->hold(profile, page, slot).kind;
      }
    }
  }
  for (std::size_t step = 0; step < view->macro_steps; ++step) checksum += view->macro_step(step).kind;
  keep(checksum);
  return 0;
}

}  // namespace korrimand::fuzz
