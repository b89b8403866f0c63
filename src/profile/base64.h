#pragma once
// Base64 with the standard alphabet, as portable deck files carry pictures.

#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand {

/// The standard alphabet with "=" padding, on one line.
[[nodiscard]] std::string base64_encode(std::string_view bytes);

/// Decodes `text`, skipping white space (space, tab, line feed, form feed, return) and "=" wherever
/// they stand, so text broken across lines reads. Any other character outside the alphabet is the
/// error "{} is not base64" naming it.
[[nodiscard]] Result<std::string> base64_decode(std::string_view text);

}  // namespace korrimand
