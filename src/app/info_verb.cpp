// `info`: what the program carries and what the connected deck says about itself.

#include <fmt/ranges.h>

#include "app/verbs.h"
#include "home/log.h"
#include "base/version.h"
#include "firmware/carried_firmware.h"
#include "link/discovery.h"
#include "link/handshake.h"
#include "platform/system.h"

namespace korrimand {
namespace {

// Whether the deck runs the carried firmware; a build without an image offers nothing.
std::string update_hint(const link::DeviceInfo& device) {
  const auto carried = carried_firmware_version();
  // A build that carries no image gets an empty hint, so the firmware line ends with the version
  // alone.
  if (!carried) return "";
  if (link::firmware_version(device) == *carried) return " (up to date)";
  return fmt::format(" - run `{} flash` to update", platform::command_name());
}

void log_connected(const link::DeviceInfo& device) {
  // The panel id is padded to four uppercase hex digits, so 161 prints as 0x00A1.
  log_line(fmt::format("connected: protocol v{} panel 0x{:04X} {}x{} free_ram {} bytes", device.protocol,
                       device.panel_id, device.width, device.height, device.free_ram));
  // A unit id equal to link::no_unit_id is printed as words rather than as an eight-digit hex
  // number.
  log_line(device.unit_id == link::no_unit_id ? std::string("unit: unassigned (never went through `korrimand factory`)")
                                               : fmt::format("unit: {:08X}", device.unit_id));
  log_line(fmt::format("deck firmware {}{}", link::firmware_text(device), update_hint(device)));
}

void log_refused(const link::DeviceInfo& device, const Error& reason) {
  log_line(fmt::format("answered but refused: protocol v{} panel 0x{:04X} {}x{} free_ram {}, firmware {}",
                       device.protocol, device.panel_id, device.width, device.height, device.free_ram,
                       link::firmware_text(device)));
  log_line(reason.render());
}

}  // namespace

Status info_verb(const Invocation&) {
  const auto carried = carried_firmware_version();
  log_line(carried ? fmt::format("Korrimand {} - carries firmware {}", program_version, format_version(*carried))
                   : fmt::format("Korrimand {} - carries no firmware image", program_version));
  // The candidate ports are logged before discovery, so the output shows where it looked even when
  // no deck answers.
  const auto candidates = link::list_candidates(log_line);
  log_line(fmt::format("candidate ports: {}", candidates.empty() ? "(none)" : fmt::format("{}", fmt::join(candidates, ", "))));
  auto found = link::discover();
  if (!found) {
    // A deck that answered but refused still ends the verb without error: its details and the
    // refusal reason are shown instead.
    if (found.error().refused) {
      log_refused(*found.error().refused, found.error().error);
      return {};
    }
    // Only a deck that did not answer at all makes the verb fail, with the reason wrapped in
    // advice about the cable and a running daemon.
    return fail(wrap(found.error().error, "no deck answered - check the cable, and quit a running daemon from the tray"));
  }
  log_connected(*found->device);
  return {};
}

}  // namespace korrimand
