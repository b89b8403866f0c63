/*
 * Paints the live faces. Each draw function starts from begin_live_face, draws its content at
 * design y positions shifted by the canvas's dy, then passes the canvas to finish_live_face, which
 * puts the corner and hold marks over the content and pairs the picture with an accent light. A
 * face with no data falls back to the idle face. The shift is half the size difference from the 80
 * x 64 design: a tile 80 high gets dy 8, one 48 high gets -8.
 */
#include "render/live_face.h"

#include <algorithm>

#include "render/font.h"
#include "render/live_text.h"

namespace korrimand {
namespace {

constexpr int design_width = 80;
constexpr int design_height = 64;
// Pixels between the tops of successive lines, so two lines drawn from 20 sit at 20 and 29.
constexpr int line_spacing = 9;
constexpr int bar_inset = 8;

void draw_lines(LiveCanvas& face, const std::vector<std::string>& lines, int first_y) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    draw_centred(face, lines[i], first_y + line_spacing * static_cast<int>(i), 1, live_colour::text);
  }
}

}  // namespace

LiveTile live_tile(const TileSpec& tile, std::optional<BackdropPiece> piece, int width, int height,
                   bool hold_mark_setting) {
  // A bg that does not parse falls back to default_tile_bg, and value() requires that constant to
  // parse. The hold mark is kept only when the setting is on and the tile has a hold.
  return {parse_colour(tile.bg).value_or(parse_colour(default_tile_bg).value()), std::move(piece), tile.label,
          hold_mark_setting && has_hold(tile), width, height};
}

LiveCanvas begin_live_face(const LiveTile& tile) {
  FaceBase base = draw_face_base(tile.fill, tile.piece ? &*tile.piece : nullptr, tile.width, tile.height);
  // The label goes at canvas y 6, not moved by dy, so it stays at the top edge for any tile
  // height; it is fitted to 10 characters first.
  LiveCanvas face{std::move(base.canvas), base.background, (tile.width - design_width) / 2,
                  (tile.height - design_height) / 2};
  if (!tile.label.empty()) {
    const std::string label = fit_label(tile.label, 10);
    draw_text(face.canvas, centred_text_x(tile.width, label, 1), 6, label, 1, live_colour::dim);
  }
  return face;
}

LiveFacePicture finish_live_face(const LiveTile& tile, LiveCanvas face, AccentLight light) {
  // Marks are drawn last so content never covers them; the face is taken by value and its canvas
  // moved into the result.
  draw_corner_marks(face.canvas, face.background);
  if (tile.hold_mark) draw_hold_mark(face.canvas, face.background);
  return {std::move(face.canvas), light};
}

void draw_centred(LiveCanvas& face, std::string_view text, int y, int scale, Rgb colour) {
  // Only y is moved by dy; x is recentred on the canvas's real width, so dx plays no part here.
  draw_text(face.canvas, centred_text_x(face.canvas.width, text, scale), y + face.dy, text, scale, colour);
}

void draw_bar(LiveCanvas& face, int y, int rows, long long lit, long long of, Rgb colour) {
  const int length = face.canvas.width - 2 * bar_inset;
  // lit is clamped to 0..of, and of <= 0 leaves the bar all slate. On an 80 wide face length is
  // 64, so 30 of 100 lights 64 * 30 / 100 = 19 pixels, drawn over the slate from the left.
  const auto lit_pixels = of <= 0 ? 0 : static_cast<int>(length * std::clamp(lit, 0LL, of) / of);
  fill_rect(face.canvas, bar_inset, y + face.dy, length, rows, live_colour::slate);
  fill_rect(face.canvas, bar_inset, y + face.dy, lit_pixels, rows, colour);
}

LiveFacePicture draw_idle_face(const LiveTile& tile) {
  LiveCanvas face = begin_live_face(tile);
  draw_centred(face, "--", 30, 2, live_colour::dim);
  return finish_live_face(tile, std::move(face), AccentLight::none);
}

LiveFacePicture draw_media_face(const LiveTile& tile, const std::optional<NowPlaying>& media) {
  if (!media) return draw_idle_face(tile);
  LiveCanvas face = begin_live_face(tile);
  draw_lines(face, wrap_two_lines(media->title), 20);
  draw_centred(face, fit_label(media->artist, 13), 44, 1, live_colour::dim);
  draw_centred(face, media->playing ? ">" : "||", 54, 1, live_colour::dim);
  return finish_live_face(tile, std::move(face), media->playing ? AccentLight::green : AccentLight::none);
}

LiveFacePicture draw_timer_face(const LiveTile& tile, const TimerView& timer) {
  const bool countdown = timer.length > 0;
  const bool finished = countdown && timer.elapsed >= timer.length;
  // Capping elapsed at length keeps the remaining time from going below 0. A length of 300 with
  // 120 elapsed shows 180, drawn as 03:00.
  const std::uint64_t shown = countdown ? timer.length - std::min<std::uint64_t>(timer.elapsed, timer.length) : timer.elapsed;
  LiveCanvas face = begin_live_face(tile);
  draw_centred(face, timer_text(shown), 24, 2, finished ? live_colour::warn : live_colour::text);
  if (countdown) {
    // The bar empties as time runs out: 180 of 300 remaining lights 60 percent.
    const auto percent = static_cast<long long>(shown * 100 / timer.length);
    draw_bar(face, 46, 7, percent, 100, finished ? live_colour::warn : live_colour::blue);
  } else {
    // A stopwatch's bar fills once a minute and starts again: 75 seconds elapsed lights 15 of 60.
    draw_bar(face, 46, 7, static_cast<long long>(timer.elapsed % 60), 60, live_colour::blue);
  }
  // A finished countdown blinks amber even while still running; otherwise a running timer blinks
  // green and a stopped one has no light.
  const AccentLight light = finished        ? AccentLight::blinking_amber
                            : timer.running ? AccentLight::blinking_green
                                            : AccentLight::none;
  return finish_live_face(tile, std::move(face), light);
}

LiveFacePicture draw_disk_face(const LiveTile& tile, const DiskView& disk) {
  // busy is clamped before it feeds the bar, the text and the light, so 130 shows 100%.
  const int busy = std::clamp(disk.busy, 0, 100);
  const bool warning = busy >= disk_warn_percent;
  LiveCanvas face = begin_live_face(tile);
  draw_bar(face, 20, 7, busy, 100, warning ? live_colour::warn : live_colour::ok);
  draw_centred(face, std::to_string(busy) + "%", 31, 2, live_colour::text);
  draw_centred(face, disk_rates_text(disk.read, disk.write), 49, 1, live_colour::dim);
  // From 80 percent amber; any lower non-zero value green; 0 no light.
  const AccentLight light = warning ? AccentLight::amber : busy > 0 ? AccentLight::green : AccentLight::none;
  return finish_live_face(tile, std::move(face), light);
}

LiveFacePicture draw_meeting_face(const LiveTile& tile, const std::optional<MeetingView>& meeting) {
  if (!meeting) return draw_idle_face(tile);
  const bool begun = meeting->seconds_to_start <= 0;
  LiveCanvas face = begin_live_face(tile);
  draw_lines(face, wrap_two_lines(meeting->title), 18);
  if (begun) {
    draw_centred(face, "NOW", 40, 2, live_colour::warn);
  } else {
    draw_centred(face, meeting_countdown_text(meeting->seconds_to_start), 40, 2, live_colour::text);
  }
  // 0 seconds or less blinks amber, 301 or more is green, and 1 to 300 seconds is steady amber.
  const AccentLight light = begun ? AccentLight::blinking_amber
                            : meeting->seconds_to_start >= meeting_soon_seconds ? AccentLight::green
                                                                                : AccentLight::amber;
  return finish_live_face(tile, std::move(face), light);
}

LiveFacePicture draw_oracle_face(const LiveTile& tile, const std::optional<std::string>& suggestion) {
  if (!suggestion) return draw_idle_face(tile);
  LiveCanvas face = begin_live_face(tile);
  // Seven characters or more are wrapped at scale 1; shorter ones fit on one line at scale 2.
  if (text_length(*suggestion) >= 7) {
    const auto lines = wrap_two_lines(*suggestion);
    // The block starts 4 pixels higher per line, at 30 for one line and 26 for two, so it stays
    // centred near y 30.
    draw_lines(face, lines, 34 - 4 * static_cast<int>(lines.size()));
  } else {
    draw_centred(face, *suggestion, 30, 2, live_colour::text);
  }
  return finish_live_face(tile, std::move(face), AccentLight::green);
}

}  // namespace korrimand
