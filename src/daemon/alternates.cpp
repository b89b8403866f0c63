#include "daemon/alternates.h"

#include "actions/timers.h"
#include "conditions/alternates.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "profile/grid.h"
#include "render/face.h"

namespace korrimand::daemon {
namespace {

// The tile's face as the card would hold it, over its piece of the backdrop.
void render_pending_face(DaemonState& state, const TileSpec& tile, std::size_t slot) {
  const auto rect = tile_rect(state.compiled.config.cols, state.compiled.config.rows, static_cast<int>(slot));
  const auto piece = state.backdrop ? slot_piece(*state.backdrop, static_cast<int>(slot)) : std::nullopt;
  auto face = render_face(tile, profiles_dir(), piece, rect.width, rect.height,
                          RenderOptions{state.compiled.lift, hold_mark()});
  if (!face) {
    log_line(fmt::format("tile {}: {}", slot, face.error()));
    return;
  }
  state.pending_faces[slot] = std::move(*face);
}

}  // namespace

CondContext cond_context(const DaemonState& state) {
  CondContext context;
  if (state.meeting) {
    context.meeting_known = true;
    context.seconds_to_meeting = state.meeting->start - static_cast<std::int64_t>(actions::unix_seconds_now());
  }
  context.title = state.foreground_title;
  context.process = state.foreground_process;
  context.states = &state.store;
  context.minute_of_day = state.tick_time.hour * 60 + state.tick_time.minute;
  return context;
}

void alternates_step(DaemonState& state) {
  const auto* page = shown_page(state);
  if (page == nullptr) return;
  auto resolution = resolve_page(*page, cond_context(state), state.compiled.config.cols * state.compiled.config.rows);
  if (state.resolution == resolution) return;
  const Resolution before = state.resolution.value_or(Resolution{});
  const auto applied = [](const Resolution& r, std::size_t slot) { return slot < r.size() && r[slot].has_value(); };
  state.resolved_tiles.clear();
  state.pending_faces.resize(page->size());
  for (std::size_t slot = 0; slot < page->size(); ++slot) {
    const auto& tile = (*page)[slot];
    const auto alternate = slot < resolution.size() ? resolution[slot] : std::nullopt;
    state.resolved_tiles.push_back(resolved_tile(tile, alternate));
    // Live faces are painted every second anyway; a tile back to itself needs its own face again
    // only where an alternate's had been drawn.
    if (tile.when.empty() || tile.live) continue;
    if (alternate || applied(before, slot)) render_pending_face(state, state.resolved_tiles.back(), slot);
  }
  state.resolution = std::move(resolution);
}

void pending_faces_step(DaemonState& state) {
  const int cols = state.compiled.config.cols;
  const int rows = state.compiled.config.rows;
  state.tile_caches.resize(std::max(state.tile_caches.size(), state.pending_faces.size()));
  for (std::size_t slot = 0; slot < state.pending_faces.size() && state.drawing_budget > 0; ++slot) {
    auto& face = state.pending_faces[slot];
    if (!face) continue;
    const auto rect = tile_rect(cols, rows, static_cast<int>(slot));
    const link::Rect place{rect.x, rect.y, rect.width, rect.height};
    if (link::upload_region(*state.link, place, *face, state.tile_caches[slot], state.drawing_budget)) face.reset();
  }
}

}  // namespace korrimand::daemon
