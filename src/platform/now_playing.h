#pragma once
// What is playing now, as the system's media sessions tell it. Windows: the system media session
// manager (Windows.Media.Control, through the WinRT ABI): its current session's title, artist and
// playback status. Linux: MPRIS players on the session bus: the first one that is Playing, else the
// first that is Paused, with xesam:title and xesam:artist.
//
// The texts are the player's own UTF-8; the core folds them for the deck. Nothing here is logged:
// a machine without media sessions simply has nothing playing.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace korrimand::platform {

/// The longest one question to the media sessions may take: the daemon asks once a tick, and a
/// player that hangs must not hold the tick.
inline constexpr std::chrono::milliseconds media_query_bound{25};

/// One session's media as its player reports it.
struct PlayingMedia {
  std::string title;
  std::string artist;    ///< Linux: the xesam:artist list joined with ", "
  bool playing = false;  ///< false: paused (or, on Windows, any other state of the current session)
  bool operator==(const PlayingMedia&) const = default;
};

/// The media sessions of this desktop, opened for the daemon's life and used by its thread only.
class MediaSessions {
 public:
  virtual ~MediaSessions() = default;

  /// The media to show now; nothing when no session plays or is paused, when asking failed, or when
  /// the answer did not come within `media_query_bound`.
  [[nodiscard]] virtual std::optional<PlayingMedia> now_playing() = 0;
};

/// Reaches the media sessions; none when this machine has no way to (no session bus, no media
/// session manager), which is not an error: the daemon then has no media information.
[[nodiscard]] std::unique_ptr<MediaSessions> open_media_sessions();

}  // namespace korrimand::platform
