#pragma once
// The strip preview above the stage: the deck's own strip drawing at its 320 x 48 pixels, over the
// profile's backdrop, with sample readings and a sample window title.

#include <cstdint>
#include <vector>

#include "render/screen.h"
#include "profile/settings.h"

namespace korrimand::studio {

inline constexpr int strip_width = 320;
inline constexpr int strip_height = 48;

/// RGBA pixels of the strip, 320 x 48, drawn over the backdrop's strip rows when there is one.
[[nodiscard]] std::vector<std::uint8_t> strip_preview_rgba(const Settings& settings, const Backdrop* backdrop);

}  // namespace korrimand::studio
