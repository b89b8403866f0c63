#include "daemon/deck_work.h"

#include "base/text.h"
#include "base/utf8_path.h"
#include "daemon/connection.h"
#include "daemon/redraw.h"
#include "daemon/tray.h"
#include "firmware/carried_firmware.h"
#include "firmware/flash.h"
#include "home/data_dir.h"
#include "home/log.h"
#include "home/one_value_settings.h"
#include "packages/registry.h"
#include "link/sync.h"
#include "home/sync_outcome.h"
#include "platform/files.h"

namespace korrimand::daemon {
namespace {

// Hand-off requests keep arriving while the line is busy; they are taken in on every file, so none
// is lost or left waiting for the whole sync.
Result<std::size_t> push(DaemonState& state, bool everything) {
  const auto look = link::sync_look(state.backdrop, state.compiled.lift);
  return link::push_config(*state.link, state.compiled.config, look, everything, data_dir(),
                           [&](std::size_t, std::size_t, std::string_view) {
                             if (state.take_requests) state.take_requests();
                           });
}

// Studio, which may have handed this sync over, waits for the file; the balloon may have no tray.
void tell_outcome(SyncOutcomeKind kind, std::string_view text) {
  if (auto written = write_sync_outcome(data_dir(), kind, text); !written) {
    log_line(fmt::format("the sync's outcome was not written: {}", written.error()));
  }
}

void report_sync_failure(DaemonState& state, const Error& error) {
  const auto text = fmt::format("sync failed: {}", error);
  log_line(text);
  tell_outcome(SyncOutcomeKind::error, text);
  balloon(state, "Sync failed", error.render(), platform::BalloonIcon::error);
}

struct FlashTarget {
  std::optional<std::filesystem::path> file;
  std::string label;
};

// deck-flash.txt is read once and deleted, so an old request never flashes a file again.
FlashTarget flash_target() {
  const auto request = data_dir() / handoff::flash_request_file;
  auto text = platform::read_file(request, handoff::flash_request_limit);
  std::error_code ignored;
  std::filesystem::remove(request, ignored);
  if (text && !trim(*text).empty()) {
    const std::string path(trim(*text));
    return {path_from_utf8(path), path};
  }
  const auto carried = carried_firmware_version();
  return {std::nullopt, fmt::format("firmware {}", carried ? format_version(*carried) : std::string("(none)"))};
}

}  // namespace

void sync_step(DaemonState& state) {
  if (!state.requests.sync) return;
  load_one_value_settings(data_dir());
  if (!connected(state)) {
    tell_outcome(SyncOutcomeKind::warning, "the deck daemon has no deck connected - plug it in and sync again");
    balloon(state, "No deck connected", platform::BalloonIcon::warning);
    return;
  }
  auto compiled = load_and_compile(false);
  if (!compiled) {
    report_sync_failure(state, compiled.error());
    return;
  }
  state.compiled = std::move(*compiled);
  state.packages = build_registry();
  auto pushed = push(state, state.requests.full_sync);
  state.page_wait = Clock::now() + std::chrono::seconds(3);
  state.just_synced = true;
  state.current_profile.reset();
  state.last_palette.reset();  // the sync sent the built-in one without remembering it
  refresh_tray_menu(state);
  if (!pushed) {
    report_sync_failure(state, pushed.error());
    close_link(state);  // the next link forgets what the deck shows
    return;
  }
  forget_after(state, DeckDrew::sync);
  const auto synced = fmt::format("synced {} icon(s)", *pushed);
  log_line(synced);
  tell_outcome(SyncOutcomeKind::ok, synced);
  balloon(state, fmt::format("Synced {} icon(s)", *pushed), platform::BalloonIcon::info);
}

void firmware_step(DaemonState& state) {
  if (!state.requests.flash) return;
  const auto target = flash_target();
  const auto writing = fmt::format("Writing {} to the deck...", target.label);
  log_line(writing);
  balloon(state, writing, platform::BalloonIcon::info);
  close_link(state);
  const auto written = flash_firmware(target.file, [](std::string_view line) { log_line(fmt::format("  {}", line)); });
  if (written) {
    log_line(fmt::format("wrote {}", target.label));
    balloon(state, fmt::format("Deck updated - wrote {}", target.label), platform::BalloonIcon::info);
  } else {
    log_line(fmt::format("firmware update failed: {}", written.error()));
    balloon(state, "Firmware update failed", written.error().render(), platform::BalloonIcon::error);
  }
  state.last_attempt = Clock::now();
  state.last_failure_text.reset();
  state.update_noticed = false;
}

}  // namespace korrimand::daemon
