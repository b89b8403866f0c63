#include "daemon/linked_pass.h"

#include "context/foreground.h"
#include "daemon/alternates.h"
#include "daemon/app_icon.h"
#include "daemon/connection.h"
#include "daemon/dial.h"
#include "daemon/live_tiles.h"
#include "daemon/notices.h"
#include "daemon/oracle.h"
#include "daemon/now_playing.h"
#include "daemon/package_events.h"
#include "daemon/press.h"
#include "daemon/redraw.h"
#include "daemon/status_frame.h"
#include "daemon/strip_accent.h"
#include "daemon/tray.h"
#include "home/log.h"
#include "link/frame_format.h"

namespace korrimand::daemon {
namespace {

// A page the deck turned to by itself, or its answer after a sync, has been drawn whole with the strip;
// the answer to the daemon's own switch only the page, the strip forgotten at the switch.
void page_reported(DaemonState& state, const link::Frame& frame) {
  if (const auto payload = frame.payload(); payload.size() >= 2) state.current_page = payload[1];
  forget_after(state, state.just_synced || !state.page_wait ? DeckDrew::page_turned : DeckDrew::switch_answered);
  state.page_wait.reset();
}

// Auto-follow: the profile for the window in front, unless pinned or the deck has not yet confirmed
// the last switch. A switch that cannot be sent is tried again on the next tick.
void follow_foreground(DaemonState& state, const std::optional<Foreground>& front) {
  if (state.pinned || state.page_wait) return;
  const auto choice = choose_profile(state.compiled.profiles, front);
  if (choice == state.current_profile || choice >= state.compiled.profiles.size()) return;
  show_backdrop(state, choice);
  set_strip_accent(state, applicable_accent(state));
  const std::uint8_t show[] = {static_cast<std::uint8_t>(choice), 0};
  if (!link::send(*state.link, link::FrameType::show, show)) return;
  state.just_synced = false;
  forget_after(state, DeckDrew::profile_switch);
  state.current_page = 0;
  state.page_wait = Clock::now() + std::chrono::seconds(3);
  state.current_profile = choice;
  const std::string process = front && !front->process.empty() ? front->process : "unidentified window";
  log_line(fmt::format("profile -> {} ({})", state.compiled.profiles[choice].name, process));
  refresh_tray_menu(state);
}

void sample_readings(DaemonState& state) {
  if (!state.reading_sources) return;
  const auto now = ReadingClock::now();
  sample_fast(state.readings, *state.reading_sources, now);
  sample_slow(state.readings, *state.reading_sources, now);
}

// The store holds what was read this tick: without reading sources only the toggles.
void publish_state(DaemonState& state) {
  const auto& toggles = state.actions.toggles.states;
  if (state.reading_sources) {
    state.store = build_state_store(state.readings.fast, state.readings.slow, state.compiled.config.toggle_states, toggles);
  } else {
    state.store.clear();
    publish_toggles(state.store, state.compiled.config.toggle_states, toggles);
  }
  append_histories(state.histories, state.store);
}

void announce_finished_timers(DaemonState& state) {
  for (const auto& name : actions::finish_due_timers(state.actions.timers, state.compiled.config.timer_secs)) {
    notify(state, true, "Timer", fmt::format("{} finished", name.empty() ? "Timer" : name));
  }
}

// False when the rest of the tick is to be skipped.
bool send_status(DaemonState& state) {
  // Under a card the deck must not redraw the strip, so it gets the frame it already has.
  auto sent = card_up(state) ? link::send(*state.link, link::FrameType::strip, state.last_status_frame)
                             : send_fresh_status(state);
  if (sent) return true;
  if (!platform::is_write_timeout(sent.error())) {
    log_line(fmt::format("link lost: {}", sent.error()));
    close_link(state);
    return false;
  }
  ++state.missed_ticks;
  log_line(fmt::format("device is behind; skipping a tick ({}/{})", state.missed_ticks, max_missed_ticks));
  if (state.missed_ticks >= max_missed_ticks) {
    log_line(fmt::format("device has not kept up for {}s; reconnecting", max_missed_ticks));
    close_link(state);
  }
  return false;
}

}  // namespace

// Rules hear of another program in front once per change; a moment with no window in front (or an
// unreadable process) counts as a change too, so coming back raises the event again.
void announce_application(DaemonState& state) {
  if (state.foreground_process == state.last_process_seen) return;
  state.last_process_seen = state.foreground_process;
  if (state.foreground_process.empty()) return;
  raise_event(state, application_changed_event(state.foreground_process, state.foreground_title), true);
  record_application(state.foreground_process);
}

void announce_profile(DaemonState& state) {
  if (state.current_profile == state.announced_profile) return;
  refresh_suggestion(state, std::nullopt);  // no press yet in the profile now shown
  const auto* profile = shown_profile(state);
  if (profile == nullptr) return;
  state.announced_profile = state.current_profile;
  raise_event(state, deck_changed_event(profile->name), true);
}

void reading_step(DaemonState& state) {
  if (!connected(state)) return;
  auto frames = link::poll(*state.link);
  if (!frames) {
    log_line(fmt::format("link lost: {}", frames.error()));
    close_link(state);
    return;
  }
  for (const auto& frame : *frames) {
    if (frame.type == static_cast<std::uint8_t>(link::FrameType::showing)) page_reported(state, frame);
    if (frame.type == static_cast<std::uint8_t>(link::FrameType::press)) handle_press(state, frame.payload());
  }
}

void tick_step(DaemonState& state) {
  if (!connected(state) || Clock::now() - state.last_tick < std::chrono::seconds(1)) return;
  state.last_tick = Clock::now();
  state.drawing_budget = drawing_budget_per_tick;
  state.tick_time = platform::local_time_now();
  sample_readings(state);
  const auto front = read_foreground();
  state.foreground_title = front ? front->title : std::string();
  state.foreground_process = front ? front->process : std::string();
  announce_application(state);
  read_application_colour(state, front);
  follow_foreground(state, front);
  strip_accent_step(state);
  if (!send_status(state)) return;
  announce_finished_timers(state);
  if (state.page_wait && Clock::now() < *state.page_wait) return;
  notices_step(state);
  app_icon_step(state, front);
  dial_step(state);
  now_playing_step(state);
  announce_profile(state);
  publish_state(state);
  alternates_step(state);
  live_tiles_step(state);
  pending_faces_step(state);
  state.page_wait.reset();
  state.missed_ticks = 0;
}

}  // namespace korrimand::daemon
