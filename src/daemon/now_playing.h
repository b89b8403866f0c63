#pragma once
// Now playing: what the media sessions report, read once a tick and folded for the deck, for the
// "media" faces to draw.

#include <optional>

#include "daemon/state.h"
#include "platform/now_playing.h"
#include "render/live_face.h"

namespace korrimand::daemon {

/// The media as the deck shows it: title and artist folded to the panel's ASCII; nothing when there
/// is no media, or when its title and its artist are both empty.
[[nodiscard]] std::optional<NowPlaying> deck_now_playing(const std::optional<platform::PlayingMedia>& media);

/// The tick's part: asks the media sessions, when the daemon has any, and keeps the answer.
void now_playing_step(DaemonState& state);

}  // namespace korrimand::daemon
