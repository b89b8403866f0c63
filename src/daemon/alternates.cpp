#include "daemon/alternates.h"

#include "base/clock.h"
#include "conditions/alternates.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "profile/grid.h"
#include "render/face.h"

namespace korrimand::daemon {
namespace {

// The tile's face as the card would hold it, over its piece of the backdrop; it waits with the tile
// until the budget lets it go. A face that cannot be rendered leaves the slot as it was.
void render_pending_face(DaemonState& state, TileSpec tile, std::size_t slot) {
  const auto rect = tile_rect(state.compiled.config.cols, state.compiled.config.rows, static_cast<int>(slot));
  const auto piece = state.backdrop ? slot_piece(*state.backdrop, static_cast<int>(slot)) : std::nullopt;
  auto face = render_face(tile, profiles_dir(), piece, rect.width, rect.height,
                          RenderOptions{state.compiled.lift, hold_mark()});
  if (!face) {
    log_line(fmt::format("tile {}: {}", slot, face.error()));
    return;
  }
  state.pending_faces[slot] = PendingFace{std::move(*face), std::move(tile)};
}

}  // namespace

CondContext cond_context(const DaemonState& state) {
  CondContext context;
  if (state.meeting) {
    context.meeting_known = true;
    context.seconds_to_meeting = state.meeting->start - unix_seconds_now();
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
  if (state.resolved_tiles.size() != page->size()) state.resolved_tiles = *page;  // as the card draws them
  state.pending_faces.resize(page->size());
  for (std::size_t slot = 0; slot < page->size(); ++slot) {
    const auto& own = (*page)[slot];
    const auto alternate = slot < resolution.size() ? resolution[slot] : std::nullopt;
    auto tile = resolved_tile(own, alternate);
    // Live faces are painted every second anyway; a tile back to itself needs its own face again
    // only where an alternate's had been drawn.
    if (own.when.empty() || own.live || !(alternate || applied(before, slot))) {
      state.pending_faces[slot].reset();
      state.resolved_tiles[slot] = std::move(tile);
      continue;
    }
    render_pending_face(state, std::move(tile), slot);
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
    if (!link::upload_region(*state.link, place, face->raw, state.tile_caches[slot], state.drawing_budget)) continue;
    state.resolved_tiles[slot] = std::move(face->tile);  // from now on a press runs what the face shows
    face.reset();
  }
}

}  // namespace korrimand::daemon
