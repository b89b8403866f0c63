#pragma once
// HELLO and its answer: who the deck is, and whether it speaks this build's protocol.

#include <span>
#include <string>

#include "base/error.h"
#include "base/version.h"
#include "link/link.h"

namespace korrimand::link {

/// The HELLO_ACK payload read as device info; nothing when it is shorter than 16 bytes.
[[nodiscard]] std::optional<DeviceInfo> parse_device_info(std::span<const std::uint8_t> payload);

/// The deck's firmware version.
[[nodiscard]] Version firmware_version(const DeviceInfo& device);

/// "{}.{}.{}" of the deck's firmware.
[[nodiscard]] std::string firmware_text(const DeviceInfo& device);

/// Greets the deck and keeps its answer in the link, also when the deck is then refused for
/// speaking another protocol.
[[nodiscard]] Result<DeviceInfo> hello(Link& link);

}  // namespace korrimand::link
