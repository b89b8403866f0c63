#pragma once
// The program in front at the strip's left end: its icon, and the colour it lends the strip accent.

#include <optional>
#include <string_view>

#include "context/foreground.h"
#include "daemon/state.h"
#include "picture/image.h"

namespace korrimand::daemon {

/// The icon of the window in front as a picture; nothing when no source has one (or a file it names
/// does not decode, which is logged).
[[nodiscard]] std::optional<Image> front_icon(std::string_view image_path);

/// At every reading of the window in front: the colour its program lends the accent, from the
/// accent cache or by making the program's entry; none without a window in front.
void read_application_colour(DaemonState& state, const std::optional<Foreground>& front);

/// The tick's part: draws the icon of the program in front when it is not the one last drawn and
/// the drawing budget allows.
void app_icon_step(DaemonState& state, const std::optional<Foreground>& front);

}  // namespace korrimand::daemon
