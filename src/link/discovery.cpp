/*
 * Finds the deck among serial ports. The listed ports are filtered to USB ports with the board's
 * vendor id, sketch product id first. Each is opened with the deck's settings and greeted with
 * hello. The first link that answers is returned. Otherwise a refusal from a deck that did answer
 * is reported over any other failure, and the last other error stands in when none answered.
 */
#include "link/discovery.h"

#include "home/log.h"
#include "link/handshake.h"
#include "ports/virtual_ports.h"

namespace korrimand::link {

Error failure_report(const DiscoveryFailure& failure, std::string_view outer) {
  // A refused deck's error is returned unwrapped; every other failure goes under the caller's
  // words.
  if (failure.refused) return failure.error;
  return wrap(failure.error, std::string(outer));
}

std::vector<std::string> candidate_ports(const std::vector<platform::SerialPortInfo>& ports) {
  std::vector<std::string> sketches;
  std::vector<std::string> others;
  for (const auto& port : ports) {
    // Ports without USB or with another vendor are dropped. Example: A (other product), B and C
    // (sketch) come out as B, C, A.
    if (!port.usb || port.vendor_id != board_vendor_id) continue;
    (port.product_id == sketch_product_id ? sketches : others).push_back(port.name);
  }
  sketches.insert(sketches.end(), others.begin(), others.end());
  return sketches;
}

std::vector<std::string> list_candidates(const DiscoveryNotes& notes) {
  auto ports = ports::list_ports(notes);
  // A listing failure gives an empty list, which discover reports as no deck found.
  if (!ports) return {};
  return candidate_ports(*ports);
}

platform::SerialSettings deck_serial_settings() {
  return platform::SerialSettings{115200, read_timeout, true};
}

// Discovery notes go to the log.
std::expected<Link, DiscoveryFailure> discover() { return discover(log_line); }

std::expected<Link, DiscoveryFailure> discover(const DiscoveryNotes& notes) {
  const auto candidates = list_candidates(notes);
  if (candidates.empty()) {
    notes("discovery: no serial port carried the deck's USB identity (Leonardo-class VID)");
    return std::unexpected(DiscoveryFailure{make_error("no Korrimand deck found - check the USB cable"), {}});
  }
  std::optional<DiscoveryFailure> refusal;
  std::optional<Error> last_error;
  for (const auto& name : candidates) {
    auto port = platform::open_serial_port(name, deck_serial_settings());
    if (!port) {
      last_error = wrap(port.error(), fmt::format("opening {}", name));
      continue;
    }
    Link link = make_link(std::move(*port));
    auto device = hello(link);
    if (device) return link;
    // link.device being set after a failed hello means a deck answered and was refused. Its error
    // is kept with the device info, and a later refusal replaces an earlier one.
    if (link.device) {
      refusal = DiscoveryFailure{device.error(), link.device};
    } else {
      last_error = device.error();
    }
  }
  if (refusal) return std::unexpected(*refusal);
  return std::unexpected(DiscoveryFailure{last_error.value_or(make_error("no port responded to HELLO")), {}});
}

}  // namespace korrimand::link
