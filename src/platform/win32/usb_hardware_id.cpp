/*
 * Pulls the vendor and product ids out of a hardware id. The text is upper-cased, and each key is
 * taken at its first occurrence that starts the text or follows a separator and is followed by
 * four hex digits.
 */
#include "platform/win32/usb_hardware_id.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace korrimand::platform {
namespace {

std::string upper_case(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return result;
}

// The four hex digits after `key`, which must start the id or follow a separator ("\", "&", "+").
std::optional<std::uint16_t> id_after(std::string_view text, std::string_view key) {
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    // Skips matches inside longer words, such as "XVID_".
    if (at != 0 && text[at - 1] != '\\' && text[at - 1] != '&' && text[at - 1] != '+') continue;
    const std::string_view digits = text.substr(at + key.size(), 4);
    if (digits.size() != 4) continue;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // All four characters must parse, so "12G4" is skipped and the search goes on.
    // "USB\VID_2341&PID_8036&MI_00" gives 0x2341 and 0x8036.
    if (error == std::errc{} && end == digits.data() + digits.size()) return static_cast<std::uint16_t>(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<UsbIds> parse_usb_hardware_id(std::string_view hardware_id) {
  const std::string text = upper_case(hardware_id);
  const auto vendor = id_after(text, "VID_");
  const auto product = id_after(text, "PID_");
  if (!vendor || !product) return std::nullopt;
  return UsbIds{*vendor, *product};
}

}  // namespace korrimand::platform
