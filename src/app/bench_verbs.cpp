// `calibrate`, `factory` and `selftest`: the verbs of whoever builds and checks decks. Each holds
// the deck's port for its whole run, so a running daemon has to let it go first.

#include "app/command_line.h"
#include "app/verbs.h"
#include "calib/calib.h"
#include "home/log.h"
#include "link/discovery.h"
#include "selftest/factory.h"
#include "selftest/selftest.h"

namespace korrimand {

Status calibrate_verb(const Invocation& call) {
  auto found = link::discover();
  if (!found) return fail(link::failure_report(found.error(), "connecting to the deck (quit a running daemon from the tray first)"));
  if (!found->device) return fail("handshake produced no device info");
  const link::DeviceInfo device = *found->device;
  log_line(fmt::format("calibrating {}x{} panel 0x{:04X}", device.width, device.height, device.panel_id));
  Result<calib::Calibration> stored;
  if (has_flag(call.args, "--reset", 0)) {
    log_line("resetting to the compiled fallback - no taps needed");
    stored = calib::fallback_calibration(device.width, device.height);
    if (auto sent = calib::store_calibration(*found, *stored); !sent) return sent;
  } else {
    stored = calib::calibrate_panel(*found, device.width, device.height);
    if (!stored) return std::unexpected(stored.error());
  }
  log_line(fmt::format("stored: x origin {} mul {}, y origin {} mul {}", stored->x_origin, stored->x_multiplier,
                       stored->y_origin, stored->y_multiplier));
  return {};
}

Status factory_verb(const Invocation&) { return run_factory(); }

Status selftest_verb(const Invocation&) { return run_selftest(); }

}  // namespace korrimand
