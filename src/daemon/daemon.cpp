#include "daemon/daemon.h"

#include <chrono>

#include "daemon/connection.h"
#include "daemon/deck_work.h"
#include "daemon/meeting.h"
#include "daemon/notices.h"
#include "daemon/package_events.h"
#include "daemon/linked_pass.h"
#include "daemon/tray.h"
#include "home/data_dir.h"
#include "home/device_record.h"
#include "home/log.h"
#include "platform/daemon_channel.h"
#include "platform/now_playing.h"
#include "platform/process.h"
#include "platform/readings.h"
#include "platform/single_instance.h"
#include "platform/stop_signals.h"
#include "platform/wait.h"

namespace korrimand::daemon {
namespace {

using namespace std::chrono_literals;

// The daemon's outside: the hand-off channel other processes write to, and the tray.
struct Outside {
  std::unique_ptr<platform::DaemonChannelServer> channel;
  std::unique_ptr<platform::Tray> tray;
};

void tell_first_daemon() {
  const handoff::Message message = handoff::NamedRequest{std::string(handoff::second_instance_request)};
  (void)platform::send_to_daemon(message, std::chrono::steady_clock::now() + handoff::answer_limit);
}

}  // namespace

// A message is taken from the channel only while the queue has room for it, so every message answered
// handled is queued; the others wait in the channel, their senders waiting too, until a later pass has
// room or their own limit ends the wait. Messages that cannot be read are dropped; the loop goes on.
void take_channel_messages(DaemonState& state, platform::DaemonChannelServer& channel) {
  constexpr int most_per_pass = 64;  // a flood of broken clients cannot hold the loop
  for (int looked = 0; looked < most_per_pass && state.events.size() < max_queued_events; ++looked) {
    auto next = channel.next_message();
    if (!next) {
      log_line(fmt::format("refused a hand-off message: {}", next.error()));
      continue;
    }
    if (!*next) return;
    auto& client = **next;
    const auto known = handoff::check_known(client.message());
    auto event = event_for(client.message());
    if (!known || !event) {
      const Error why = known ? make_error("it stands for no request") : known.error();
      log_line(fmt::format("refused a hand-off message: {}", why));
      (void)client.answer_not_handled();
      continue;
    }
    (void)state.events.push(std::move(*event));
    (void)client.answer_handled();
  }
}

namespace {

void take_tray_events(DaemonState& state) {
  if (state.tray == nullptr) return;
  for (const auto& event : state.tray->take_events()) state.events.push(event_for(event));
}

void handle(DaemonState& state, const DaemonEvent& event) {
  switch (event.kind) {
    case EventKind::open_menu: open_tray_menu(state); break;
    case EventKind::menu_chosen: act_on_menu_item(state, event.item); break;
    case EventKind::area_restarted:
      log_line("notification area restarted; re-adding the icon");
      state.tray_added = false;
      update_tray_icon(state);
      refresh_tray_menu(state);
      break;
    case EventKind::second_instance: balloon(state, "Already running", platform::BalloonIcon::info); break;
    case EventKind::sync_now:
      log_line("sync requested by Studio or `korrimand sync`");
      state.requests.sync = true;
      break;
    case EventKind::sync_all_now:
      log_line("full sync requested by Studio or `korrimand sync --all`");
      state.requests.sync = true;
      state.requests.full_sync = true;
      break;
    case EventKind::flash_now:
      log_line("firmware update requested by Studio or `korrimand flash`");
      state.requests.flash = true;
      break;
    case EventKind::notify: notify(state, connected(state), event.notice.source, event.notice.text); break;
  }
}

void wait_for_input(DaemonState& state, const Outside& outside) {
  std::vector<const platform::Waitable*> sources{outside.channel.get(), outside.tray.get()};
  if (connected(state)) sources.push_back(state.link->port->waitable());
  const auto timeout = connected(state) ? 20ms : 200ms;
  (void)platform::wait_any(sources, timeout);
}

void pass(DaemonState& state, const Outside& outside) {
  calendar_step(state);
  state.take_requests();
  take_tray_events(state);
  handle_events(state);
  if (state.quit) return;
  if (state.requests.flash) {
    firmware_step(state);
    return;
  }
  sync_step(state);
  // Looked at before the connection step too: a link lost in the last pass and made again in this one
  // would otherwise never be seen to go, and rules would hear neither its loss nor its return.
  link_state_step(state);
  connection_step(state);
  link_state_step(state);
  reading_step(state);
  tick_step(state);
  wait_for_input(state, outside);
}

void quit(DaemonState& state) {
  log_line(state.quit ? "quit from the tray" : "asked to stop; quitting");
  state.link.reset();
  remove_device_record(data_dir());
  state.calendar_updates.reset();  // the calendar thread ends when it sees the channel closed
  // The programs the daemon waits for end with it: the calendar's curl holds the feed's secret
  // address in its arguments. Then the calendar thread has nothing left to wait on.
  platform::end_waited_programs();
  wait_for_calendar(state);
}

Result<Outside> open_outside() {
  Outside outside;
  auto channel = platform::listen_daemon_channel();
  if (!channel) return std::unexpected(channel.error());
  outside.channel = std::move(*channel);
  if (auto tray = platform::open_tray()) {
    outside.tray = std::move(*tray);
  } else {
    log_line(fmt::format("tray icon could not be registered with the notification area ({})", tray.error()));
  }
  return outside;
}

}  // namespace

void handle_events(DaemonState& state) {
  state.requests = {};
  for (const auto& event : state.events.take_all()) handle(state, event);
}

Status run_daemon() {
  auto guard = platform::claim_single_instance();
  if (!guard) return std::unexpected(guard.error());
  if (!*guard) {
    tell_first_daemon();
    log_line("another deck daemon is already running");
    return {};
  }
  auto compiled = load_and_compile(false);
  if (!compiled) return std::unexpected(compiled.error());
  log_line(fmt::format("deck daemon: {} profile(s), {} icon(s)", compiled->profiles.size(),
                       compiled->config.icons.size()));
  auto packages = build_registry();
  if (!registry_empty(packages)) log_line(registry_counts(packages));
  if (auto caught = platform::catch_stop_signals(); !caught) return caught;
  auto outside = open_outside();
  if (!outside) return std::unexpected(outside.error());

  DaemonState state;
  state.compiled = std::move(*compiled);
  state.packages = std::move(packages);
  state.actions = actions::load_action_state(data_dir());
  state.tray = outside->tray.get();
  state.reading_sources = platform::open_readings();
  state.media_sessions = platform::open_media_sessions();
  state.take_requests = [&] { take_channel_messages(state, *outside->channel); };
  start_calendar(state);
  update_tray_icon(state);
  refresh_tray_menu(state);
  raise_event(state, started_event(), false);
  while (!state.quit && !platform::stop_requested()) pass(state, *outside);
  quit(state);
  return {};
}

}  // namespace korrimand::daemon
