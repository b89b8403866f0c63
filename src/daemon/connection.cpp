/*
 * Finds the deck and reacts when the link comes or goes. connection_step, held back by
 * last_attempt, calls state.find_deck. A failure goes to report_failure, which logs only changed
 * text and handles a deck refused for its firmware; a success goes to welcome, which installs the
 * link and resets per-link state. link_state_step compares connected(state) with last_connected,
 * so the tray, rule events and device record change once per transition. close_link only drops the
 * link, and the next pass sees the change.
 */
#include "daemon/strip_accent.h"
#include "daemon/connection.h"

#include "firmware/carried_firmware.h"
#include "daemon/package_events.h"
#include "daemon/redraw.h"
#include "daemon/tray.h"
#include "home/data_dir.h"
#include "home/device_record.h"
#include "home/log.h"
#include "link/handshake.h"
#include "link/sync.h"

namespace korrimand::daemon {
namespace {

void report_failure(DaemonState& state, const link::DiscoveryFailure& failure) {
  const auto text = failure.error.render();
  // Comparing with the stored text keeps a repeated failure from being logged or ballooned again;
  // the text is stored either way.
  const bool new_text = state.last_failure_text != text;
  if (new_text) log_line(fmt::format("no deck: {}", text));
  state.last_failure_text = text;
  if (failure.refused) {
    const auto version = link::firmware_version(*failure.refused);
    (void)write_device_record(data_dir(), version, text);
    state.refused_firmware = version;
    // The tray is refreshed only when the refused version differs from the one already known.
    if (state.known_firmware != version) {
      state.known_firmware = version;
      refresh_tray_menu(state);  // the firmware item now offers the update
    }
    const auto carried = carried_firmware_version();
    // The balloon needs both new failure text and a firmware that this build carries.
    if (new_text && carried) {
      balloon(state, "Deck needs a firmware update",
              fmt::format("It speaks an older protocol and cannot sync. Update it to {} from the tray menu or in "
                          "Studio.",
                          format_version(*carried)),
              platform::BalloonIcon::warning);
    }
    return;
  }
  // Any other kind of failure clears the refused state and the record written for it.
  if (state.refused_firmware) remove_device_record(data_dir());
  state.refused_firmware.reset();
}

void welcome(DaemonState& state, link::Link found) {
  const auto& device = *found.device;
  const auto version = link::firmware_version(device);
  log_line(fmt::format("connected: panel 0x{:04X} free_ram {} firmware {}", device.panel_id, device.free_ram,
                       format_version(version)));
  state.link = std::move(found);
  // The last link's palette is forgotten before the built-in one is sent to this deck.
  state.last_palette.reset();
  send_built_in_palette(state);
  (void)write_device_record(data_dir(), version);
  state.known_firmware = version;
  const auto carried = carried_firmware_version();
  // The notice shows once, until link_state_step clears update_noticed when the link is lost.
  if (carried && version != *carried && !state.update_noticed) {
    balloon(state, "Deck firmware update available",
            fmt::format("The deck runs {}, this build carries {}. Update it from the tray menu.",
                        format_version(version), format_version(*carried)),
            platform::BalloonIcon::info);
    state.update_noticed = true;
  }
  state.refused_firmware.reset();
  state.last_failure_text.reset();
  // Clearing the logged notes lets the next search after this link logs its notes again.
  state.discovery_notes_logged.clear();
  state.current_profile.reset();
  state.page_wait.reset();
  state.missed_ticks = 0;  // a new link gets its own ten ticks, whatever ended the last one
  forget_after(state, DeckDrew::new_link);
}

}  // namespace

void connection_step(DaemonState& state) {
  if (connected(state) || Clock::now() - state.last_attempt < attempt_interval) return;
  state.last_attempt = Clock::now();
  // An attempt every 2 s finds what the last one found: the log says what changed, not each try.
  auto found = state.find_deck([&state](std::string_view note) {
    // insert reports .second as true only for a note not seen before, so each distinct note is
    // logged once per stretch without a link.
    if (state.discovery_notes_logged.insert(std::string(note)).second) log_line(note);
  });
  if (!found) {
    report_failure(state, found.error());
    return;
  }
  welcome(state, std::move(*found));
}

void link_state_step(DaemonState& state) {
  if (connected(state) == state.last_connected) return;
  state.last_connected = connected(state);
  update_tray_icon(state);
  refresh_tray_menu(state);
  if (state.last_connected) {
    const auto& device = state.link->device;
    // Without device details the event carries empty firmware text.
    raise_event(state, connected_event(device ? link::firmware_text(*device) : std::string()), true);
  } else {
    raise_event(state, disconnected_event(), false);
  }
  // On loss the device record goes, and the update notice may show again at the next connection.
  if (!state.last_connected) {
    state.update_noticed = false;
    remove_device_record(data_dir());
  }
}

void close_link(DaemonState& state) { state.link.reset(); }

}  // namespace korrimand::daemon
