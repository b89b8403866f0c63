/*
 * Maps each moment at which the deck drew by itself to the daemon caches that must be dropped, so
 * the next tick sends those parts whole. forget_after looks up the moment's row in forgotten_after
 * and calls the matching forget helpers on the shared state.
 */
#include "daemon/redraw.h"

#include <array>
#include <chrono>

namespace korrimand::daemon {
namespace {

struct Forgotten {
  bool card = false;
  bool dial = false;
  bool app_icon = false;
  bool live_tiles = false;
  Clock::duration dial_hold = Clock::duration::zero();
};

// By `DeckDrew`, in its order.
constexpr std::array<Forgotten, 7> forgotten_after{{
    {.card = true, .dial = true, .app_icon = true, .live_tiles = true},                          // new_link
    {.card = true, .dial = true, .app_icon = true, .live_tiles = true},                          // profile_switch
    {.live_tiles = true},                                                                        // switch_answered
    {.dial = true, .app_icon = true, .live_tiles = true},                                        // page_turned
    {.dial = true, .app_icon = true, .live_tiles = true, .dial_hold = std::chrono::seconds(1)},  // sync
    {.dial = true, .app_icon = true},                                                            // accent_change
    {.app_icon = true},                                                                          // card_down
}};

void forget_card(DaemonState& state) {
  state.notice_until.reset();
  state.notice_card_cache.reset();
}

void forget_dial(DaemonState& state, Clock::duration hold) {
  state.dial_cache.reset();
  // A zero hold leaves any earlier dial_held_until in place.
  if (hold > Clock::duration::zero()) state.dial_held_until = Clock::now() + hold;
}

void forget_app_icon(DaemonState& state) {
  state.icon_drawn.reset();
  state.app_icon_cache.reset();
}

void forget_live_tiles(DaemonState& state) {
  state.tile_caches.clear();
  state.tile_lights.clear();
  // With no resolution the alternates are resolved afresh at the next tick. Until then
  // resolved_tiles is empty, and presses are answered from the PC-side table.
  state.resolution.reset();
  state.resolved_tiles.clear();
  state.pending_faces.clear();
}

}  // namespace

void forget_after(DaemonState& state, DeckDrew moment) {
  const Forgotten& what = forgotten_after.at(static_cast<std::size_t>(moment));
  if (what.card) forget_card(state);
  if (what.dial) forget_dial(state, what.dial_hold);
  if (what.app_icon) forget_app_icon(state);
  if (what.live_tiles) forget_live_tiles(state);
}

}  // namespace korrimand::daemon
