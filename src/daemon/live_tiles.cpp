/*
 * Repaints the live tiles of the page shown, once per tick. For each slot with a live spec,
 * live_tiles_step builds a base from the tile and its backdrop piece. draw_face then picks the
 * drawer by live kind and feeds it data from DaemonState: timers, readings, the meeting, the
 * suggestion, or the widget registry with the store. upload_region sends what changed against the
 * slot's cache within drawing_budget, and only a successful upload is followed by send_light. The
 * slot-indexed tile_caches and tile_lights are resized to the page on every call.
 */
#include "daemon/live_tiles.h"

#include "actions/timers.h"
#include "base/clock.h"
#include "daemon/meeting.h"
#include "home/one_value_settings.h"
#include "link/frame_format.h"
#include "profile/grid.h"
#include "render/live_face.h"
#include "render/raw.h"
#include "render/screen.h"
#include "render/widget_face.h"

namespace korrimand::daemon {
namespace {

// The timer a tile shows: the one its tap drives, else its hold's.
std::string timer_name(const TileSpec& tile) {
  // When the tap is not a timer action, the hold's name is used even if the hold is not a timer
  // either.
  return tile.tap.type == ActionType::timer ? tile.tap.name : tile.hold.name;
}

TimerView timer_view(const DaemonState& state, const TileSpec& tile) {
  const auto name = timer_name(tile);
  const auto& lengths = state.compiled.config.timer_secs;
  // A timer with no configured length shows a length of 0.
  const auto length = lengths.find(name);
  const auto timer = actions::timer_state(state.actions.timers, name);
  // Elapsed time is measured against the current Unix seconds; the timer counts as running
  // whenever its start is nonzero.
  return {length == lengths.end() ? 0 : length->second, actions::elapsed_seconds(timer, static_cast<std::uint64_t>(unix_seconds_now())),
          timer.started != 0};
}

WidgetType widget_type(PkgWidgetType type) {
  switch (type) {
    case PkgWidgetType::arc: return WidgetType::arc;
    case PkgWidgetType::spark: return WidgetType::spark;
    case PkgWidgetType::metric: return WidgetType::metric;
    case PkgWidgetType::text: return WidgetType::text;
    case PkgWidgetType::progress: return WidgetType::progress;
    case PkgWidgetType::status: return WidgetType::status;
  }
  // Reached only for a value outside the listed enumerators; such a widget draws as text.
  return WidgetType::text;
}

WidgetWarn widget_warn(PkgWidgetWarn warn) {
  switch (warn) {
    case PkgWidgetWarn::high: return WidgetWarn::high;
    case PkgWidgetWarn::low: return WidgetWarn::low;
    case PkgWidgetWarn::never: return WidgetWarn::never;
  }
  // Reached only for a value outside the listed enumerators; such a widget warns high.
  return WidgetWarn::high;
}

// The widget as the registry and the state store give it; none when no enabled package offers it.
std::optional<WidgetView> widget_view(const DaemonState& state, const std::string& key) {
  const auto* registered = find_widget(state.packages, key);
  if (registered == nullptr) return std::nullopt;
  const WidgetDef& widget = registered->widget;
  // value, shown and history stay empty unless the store or the histories hold the widget's
  // source.
  WidgetView view{widget_type(widget.type), widget_warn(widget.warn), widget.max, widget.format, std::nullopt, {}, {}};
  if (const auto value = state.store.find(widget.source); value != state.store.end()) {
    view.value = value->second;
    view.shown = display_value(value->second);
  }
  if (const auto history = state.histories.find(widget.source); history != state.histories.end()) {
    view.history = history_values(history->second);
  }
  return view;
}

LiveFacePicture draw_face(const DaemonState& state, const TileSpec& tile, const LiveTile& base) {
  switch (tile.live->kind) {
    case LiveKind::media: return draw_media_face(base, state.now_playing);
    case LiveKind::timer: return draw_timer_face(base, timer_view(state, tile));
    case LiveKind::disk: {
      const auto& fast = state.readings.fast;
      return draw_disk_face(base, DiskView{fast.disk_busy, fast.disk_read, fast.disk_write});
    }
    case LiveKind::meeting:
      return draw_meeting_face(base, meeting_view(state, unix_seconds_now()));
    case LiveKind::oracle:
      return draw_oracle_face(base, state.suggestion ? std::optional(state.suggestion->label) : std::nullopt);
    case LiveKind::widget: return draw_widget_face(base, widget_view(state, tile.live->widget));
  }
  // Reached only for a live kind outside the listed ones: an idle face.
  return draw_idle_face(base);
}

void send_light(DaemonState& state, std::size_t slot, AccentLight light) {
  // The value depends on blink_phase, which flips every tick, so a blinking light changes value
  // and is sent again each tick.
  const auto value = accent_light_value(light, state.blink_phase);
  if (state.tile_lights[slot] == value) return;
  // Slot, then the 16-bit value low byte first: 0x1234 on slot 2 becomes {2, 0x34, 0x12}.
  std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(value & 0xFF),
                                    static_cast<std::uint8_t>(value >> 8)};
  // The value is remembered only after a successful send, so a failed send is retried next tick.
  if (link::send(*state.link, link::FrameType::tile_accent, payload)) state.tile_lights[slot] = value;
}

}  // namespace

void live_tiles_step(DaemonState& state) {
  // The phase flips even when no page is shown.
  state.blink_phase = !state.blink_phase;
  const auto* page = shown_page(state);
  if (page == nullptr) return;
  const int cols = state.compiled.config.cols;
  const int rows = state.compiled.config.rows;
  // Resizing keeps the caches and lights of slots that remain and drops those past the page's end.
  state.tile_caches.resize(page->size());
  state.tile_lights.resize(page->size());
  // The loop stops once the budget reaches zero; later slots wait for a tick with budget left.
  // This step runs after the notices and the dial in the tick, so it gets what they left.
  for (std::size_t slot = 0; slot < page->size() && state.drawing_budget > 0; ++slot) {
    const auto& tile = (*page)[slot];
    if (!tile.live) continue;
    const auto rect = tile_rect(cols, rows, static_cast<int>(slot));
    // Without a backdrop the base is built with no piece.
    const auto piece = state.backdrop ? slot_piece(*state.backdrop, static_cast<int>(slot)) : std::nullopt;
    const auto base = live_tile(tile, piece, rect.width, rect.height, hold_mark());
    const auto face = draw_face(state, tile, base);
    const link::Rect place{rect.x, rect.y, rect.width, rect.height};
    if (!link::upload_region(*state.link, place, to_raw(face.canvas, state.compiled.lift), state.tile_caches[slot],
                             state.drawing_budget)) {
      // The light is not sent for a tile whose upload failed.
      continue;  // the old cache stays: sent again next tick
    }
    send_light(state, slot, face.light);
  }
}

}  // namespace korrimand::daemon
