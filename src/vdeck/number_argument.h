#pragma once
// Numbers in the virtual deck's options and control commands.

#include <charconv>
#include <limits>
#include <string_view>
#include <type_traits>

#include "base/error.h"

namespace korrimand::vdeck {

/// A whole number that fits `Number`, decimal or (base 16, "0x" allowed) hexadecimal, with a minus
/// sign where `Number` is signed; `what` names it in the error.
template <typename Number>
[[nodiscard]] Result<Number> parse_number(std::string_view text, std::string_view what, int base = 10) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  using Wide = std::conditional_t<std::is_signed_v<Number>, long long, unsigned long long>;
  Wide value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      value > static_cast<Wide>(std::numeric_limits<Number>::max()) ||
      value < static_cast<Wide>(std::numeric_limits<Number>::min())) {
    if constexpr (std::is_signed_v<Number>) {
      return fail("{} must be a number from {} to {}, not \"{}\"", what, std::numeric_limits<Number>::min(),
                  std::numeric_limits<Number>::max(), text);
    }
    return fail("{} must be a number up to {}, not \"{}\"", what, std::numeric_limits<Number>::max(), text);
  }
  return static_cast<Number>(value);
}

}  // namespace korrimand::vdeck
