#pragma once
// Studio and the deck: the deck status (from the daemon's deck-device.txt, or a look of Studio's own
// when no daemon runs), "Sync to deck" through the daemon or the one background job, and the job's
// reports drained every frame.

#include <optional>
#include <thread>
#include <utility>

#include "studio/studio_app.h"

namespace korrimand::studio {

/// The deck status line's kind and text for what is known of the deck; `carried` is the firmware
/// this build carries.
[[nodiscard]] std::pair<StatusKind, std::string> deck_status_text(const DeckSeen& seen, std::optional<Version> carried);

/// True when the deck's firmware is known and is not the carried one.
[[nodiscard]] bool firmware_update_offered(const DeckSeen& seen, std::optional<Version> carried);

/// Reads deck-device.txt at most once a second while a daemon runs; without one, and with no job
/// running, starts a deck probe at most every 30 seconds.
void refresh_deck_status(StudioApp& app, Clock::time_point now);

/// Takes the job's reports: its messages become status messages, a probe's answer the deck status,
/// and its end frees the slot.
void drain_job(StudioApp& app);

/// Starts `work` (a `JobMessage(Sender<JobMessage>&)`) as the one background job, ending any
/// before it; its last message ends the job.
template <typename Work>
void start_job(StudioApp& app, JobKind kind, bool holds_deck, Work work) {
  // A probe may still be running when another job starts: it ends first (the handshake is short).
  app.job.reset();
  auto [sender, receiver] = make_channel<JobMessage>();
  app.job.emplace(BackgroundJob{kind, holds_deck, {}, std::move(receiver)});
  app.job->thread = std::jthread([reports = std::move(sender), work = std::move(work)]() mutable {
    auto last = work(reports);
    last.finished = true;
    reports.send(std::move(last));
  });
}

/// Saves, compiles, and hands the sync to the running daemon, or pushes it from a background job
/// when none runs. `everything` rewrites every face.
void sync(StudioApp& app, bool everything);

}  // namespace korrimand::studio
