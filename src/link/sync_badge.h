#pragma once
// The round badge on the strip that shows a sync's progress, then a check mark when it is done.

#include <optional>

#include "base/error.h"
#include "link/link.h"
#include "render/raw.h"

namespace korrimand::link {

inline constexpr int badge_x = 274;
inline constexpr int badge_y = 194;
inline constexpr int badge_size = 44;

/// The badge as RAW over the current screen background: a progress ring (0 to 1) with arrows, or the
/// check mark when `progress` is nothing. Drawn at four times the size, then reduced.
[[nodiscard]] RawBytes render_sync_badge(std::optional<double> progress, int lift);

/// Sends the badge to its place on the strip, lifted like the faces.
[[nodiscard]] Status draw_sync_badge(Link& link, std::optional<double> progress, int lift);

}  // namespace korrimand::link
