#pragma once
// Finding the deck: the serial ports with the board's USB identity, each greeted in turn.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "link/link.h"
#include "platform/serial.h"

namespace korrimand::link {

inline constexpr std::uint16_t board_vendor_id = 0x2341;
inline constexpr std::uint16_t sketch_product_id = 0x8036;

/// Why discovery failed, and the deck that answered but was refused, when there was one.
struct DiscoveryFailure {
  Error error;
  std::optional<DeviceInfo> refused;
};

/// The failure as a verb reports it: a refusal as it is, since that deck answered and its advice is
/// the remedy; any other failure under `outer`, the words that say where to look.
[[nodiscard]] Error failure_report(const DiscoveryFailure& failure, std::string_view outer);

/// The USB ports of the board's vendor: the sketch's product id first, then the others, each group
/// in the listed order.
[[nodiscard]] std::vector<std::string> candidate_ports(const std::vector<platform::SerialPortInfo>& ports);

/// Where discovery's notes go (no port with the board's identity, a registry entry cleaned up).
using DiscoveryNotes = std::function<void(std::string_view note)>;

/// The candidate ports of this machine now; empty when the ports cannot be listed.
[[nodiscard]] std::vector<std::string> list_candidates(const DiscoveryNotes& notes);

/// A link to the first candidate that answers HELLO with this build's protocol. A deck that answered
/// but was refused outranks every other failure. The notes go to the log.
[[nodiscard]] std::expected<Link, DiscoveryFailure> discover();
/// The same, the notes going to `notes`.
[[nodiscard]] std::expected<Link, DiscoveryFailure> discover(const DiscoveryNotes& notes);

/// The serial settings of every open of the deck's port.
[[nodiscard]] platform::SerialSettings deck_serial_settings();

}  // namespace korrimand::link
