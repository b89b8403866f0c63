#pragma once
// The round badge on the strip that shows a sync's progress, then a check mark when it is done.

#include <optional>

#include "base/error.h"
#include "link/link.h"
#include "render/raw.h"
#include "render/screen.h"

namespace korrimand::link {

inline constexpr int badge_x = 274;
inline constexpr int badge_y = 194;
inline constexpr int badge_size = 44;

/// What a sync draws with: the screen under the badge's place, and the lift of the faces, which the
/// badge and the palette follow.
struct SyncLook {
  Canvas badge_under;  ///< badge_size square
  int lift = 0;
};

/// The look over the backdrop of the profile shown, or over the default screen colour without one.
[[nodiscard]] SyncLook sync_look(const std::optional<Backdrop>& backdrop, int lift);

/// The badge as RAW over the screen under it: a progress ring (0 to 1) with arrows, or the check
/// mark when `progress` is nothing. Drawn at four times the size, then reduced.
[[nodiscard]] RawBytes render_sync_badge(std::optional<double> progress, const SyncLook& look);

/// Sends the badge to its place on the strip.
[[nodiscard]] Status draw_sync_badge(Link& link, std::optional<double> progress, const SyncLook& look);

}  // namespace korrimand::link
