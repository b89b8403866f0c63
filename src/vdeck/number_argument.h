#pragma once
// Numbers in the virtual deck's options and control commands.

#include <charconv>
#include <limits>
#include <string_view>

#include "base/error.h"

namespace korrimand::vdeck {

/// A whole number that fits `Number`, decimal or (base 16, "0x" allowed) hexadecimal; `what` names it
/// in the error.
template <typename Number>
[[nodiscard]] Result<Number> parse_number(std::string_view text, std::string_view what, int base = 10) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      value > std::numeric_limits<Number>::max()) {
    return fail("{} must be a number up to {}, not \"{}\"", what, std::numeric_limits<Number>::max(), text);
  }
  return static_cast<Number>(value);
}

}  // namespace korrimand::vdeck
