#pragma once
// The faces the daemon paints on live tiles at run time: now playing, a timer, the disk, the next
// meeting and the oracle's suggestion. Each is drawn from plain values at the slot's size over the
// same base as the tile's placeholder (fill or backdrop piece, bevel, the label on top, marks), and
// comes with the light the tile shows along its bottom edge. Pure functions, thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profile/profile.h"
#include "render/canvas.h"
#include "render/face.h"
#include "render/live_colours.h"

namespace korrimand {

/// What every live face is drawn on.
struct LiveTile {
  Rgb fill{0x37, 0x47, 0x7A};
  std::optional<BackdropPiece> piece;
  std::string label;
  bool hold_mark = false;  ///< the hold mark setting is on and the tile has a hold
  int width = 80;
  int height = 64;
};

/// The live base of a tile: its `bg` (the default colour when it does not parse), its label, and
/// whether its hold is marked.
[[nodiscard]] LiveTile live_tile(const TileSpec& tile, std::optional<BackdropPiece> piece, int width, int height,
                                 bool hold_mark_setting);

/// A live tile's picture and its accent light.
struct LiveFacePicture {
  Canvas canvas;
  AccentLight light = AccentLight::none;
};

/// The face's canvas while its content is drawn: y positions are given for a tile 64 high and move
/// down by `dy`; x positions in the 80 x 64 design box move right by `dx`.
struct LiveCanvas {
  Canvas canvas;
  Rgb background;
  int dx = 0;
  int dy = 0;
};

/// The base with the label, fitted to 10 characters, on top in the dim colour.
[[nodiscard]] LiveCanvas begin_live_face(const LiveTile& tile);

/// The corner marks and the hold mark over the content.
[[nodiscard]] LiveFacePicture finish_live_face(const LiveTile& tile, LiveCanvas face, AccentLight light);

/// Text centred across the face at design y (moved by `dy`).
void draw_centred(LiveCanvas& face, std::string_view text, int y, int scale, Rgb colour);

/// A bar from x = 8 across width - 16 pixels at design y: `lit` of it (0 to `of`) in `colour`, the
/// rest slate.
void draw_bar(LiveCanvas& face, int y, int rows, long long lit, long long of, Rgb colour);

/// "--" in the dim colour, no light: a face with nothing to show.
[[nodiscard]] LiveFacePicture draw_idle_face(const LiveTile& tile);

struct NowPlaying {
  std::string title;   ///< folded for the deck
  std::string artist;  ///< folded for the deck
  bool playing = false;
};

/// "media": the title on two lines, the artist, ">" or "||"; green while playing. Idle without a
/// session.
[[nodiscard]] LiveFacePicture draw_media_face(const LiveTile& tile, const std::optional<NowPlaying>& media);

struct TimerView {
  std::uint32_t length = 0;   ///< seconds of a countdown; 0 for a stopwatch
  std::uint64_t elapsed = 0;  ///< seconds counted so far
  bool running = false;
};

/// "timer": the remaining (countdown) or elapsed (stopwatch) time and a bar; a finished countdown
/// blinks amber, a running timer green.
[[nodiscard]] LiveFacePicture draw_timer_face(const LiveTile& tile, const TimerView& timer);

struct DiskView {
  int busy = 0;              ///< percent
  std::uint32_t read = 0;    ///< KiB/s
  std::uint32_t write = 0;   ///< KiB/s
};

/// Busy percent from which the disk face warns.
inline constexpr int disk_warn_percent = 80;

/// "disk": a busy bar, the percent and both rates; amber from 80 %, green above 0.
[[nodiscard]] LiveFacePicture draw_disk_face(const LiveTile& tile, const DiskView& disk);

struct MeetingView {
  std::string title;                  ///< folded for the deck
  std::int64_t seconds_to_start = 0;  ///< 0 or less once it has begun
};

/// Seconds before a meeting from which its light turns amber.
inline constexpr std::int64_t meeting_soon_seconds = 301;

/// "meeting": the title and "NOW" or the time to it; idle without a meeting.
[[nodiscard]] LiveFacePicture draw_meeting_face(const LiveTile& tile, const std::optional<MeetingView>& meeting);

/// "oracle": the suggested tile's label, green; idle without a suggestion.
[[nodiscard]] LiveFacePicture draw_oracle_face(const LiveTile& tile, const std::optional<std::string>& suggestion);

}  // namespace korrimand
