#pragma once
// The USB identity in a device's hardware id as SetupAPI reports it: "USB\VID_2341&PID_8036&MI_00",
// or FTDI's "FTDIBUS\VID_0403+PID_6001+...". Only the win32 backends and their tests include this.

#include <cstdint>
#include <optional>
#include <string_view>

namespace korrimand::platform {

struct UsbIds {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  bool operator==(const UsbIds&) const = default;
};

/// The vendor and product ids of a hardware id ("VID_" and "PID_" each followed by four hex digits,
/// in any case), or nothing when it does not carry both.
[[nodiscard]] std::optional<UsbIds> parse_usb_hardware_id(std::string_view hardware_id);

}  // namespace korrimand::platform
