/*
 * Converts the platform's media report into the deck's NowPlaying each tick. It is cleared when
 * the daemon has no media sessions.
 */
#include "daemon/now_playing.h"

#include "context/foreground.h"

namespace korrimand::daemon {

std::optional<NowPlaying> deck_now_playing(const std::optional<platform::PlayingMedia>& media) {
  // A report with only a title or only an artist is still kept.
  if (!media || (media->title.empty() && media->artist.empty())) return std::nullopt;
  return NowPlaying{fold_for_deck(media->title), fold_for_deck(media->artist), media->playing};
}

void now_playing_step(DaemonState& state) {
  state.now_playing = state.media_sessions ? deck_now_playing(state.media_sessions->now_playing()) : std::nullopt;
}

}  // namespace korrimand::daemon
