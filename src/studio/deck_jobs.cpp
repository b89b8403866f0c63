/*
 * Keeps Studio's picture of the deck current and carries out "Sync to deck". refresh_deck_status
 * is called with the current time. While a daemon runs, it reads the daemon's device record at
 * most once per device_record_interval. Otherwise it starts a probe job through start_job, no more
 * often than probe_interval, and only when the job slot is empty. sync saves and compiles, then
 * either hands the sync to the daemon and starts a job that polls the daemon's outcome file, or
 * starts a job that pushes the compiled config itself. Every job reports through a JobMessage
 * channel that drain_job empties each frame, and the report marked finished frees app.job.
 */
#include "studio/deck_jobs.h"

#include <fmt/format.h>

#include "compile/compiler.h"
#include "home/daemon_requests.h"
#include "home/device_record.h"
#include "home/sync_outcome.h"
#include "link/discovery.h"
#include "link/sync.h"
#include "profile/profiles_folder.h"
#include "snapshot/compile_options.h"
#include "studio/session.h"

namespace korrimand::studio {
namespace {

// Minimum gap between two reads of the daemon's device record in refresh_deck_status.
constexpr std::chrono::seconds device_record_interval{1};
// Minimum gap between two probes that Studio starts itself when no daemon is running.
constexpr std::chrono::seconds probe_interval{30};

Version firmware_of(const link::DeviceInfo& device) {
  return Version{device.firmware_major, device.firmware_minor, device.firmware_patch};
}

// A progress report: a timestamped status, no deck answer, and finished left false, so drain_job
// keeps the job in its slot.
JobMessage status_report(StatusKind kind, std::string text) {
  return JobMessage{StatusMessage{kind, std::move(text), Clock::now()}, std::nullopt, false};
}

// Same as status_report, but with finished set, so drain_job frees the slot once it reads this
// report; start_job also sets it on whatever the work returns.
JobMessage finished_report(StatusKind kind, std::string text) {
  auto report = status_report(kind, std::move(text));
  report.finished = true;
  return report;
}

// Turns a discovery into what the status line knows. Success without a device means no deck. A
// refused device keeps its firmware, with the rendered reason as `incompatible`, so
// deck_status_text calls it incompatible. Any other failure also means no deck.
DeckSeen probe_deck() {
  auto found = link::discover();
  if (found) {
    if (!found->device) return DeckSeen{};
    return DeckSeen{firmware_of(*found->device), {}};
  }
  if (!found.error().refused) return DeckSeen{};
  return DeckSeen{firmware_of(*found.error().refused), found.error().error.render()};
}

// Runs on the job thread: discovers the deck, pushes the compiled config with a look built from
// `lift`, and turns the pushed count into the final report. Any discovery or push failure ends the
// job with an error status.
JobMessage push_to_deck(const CompiledConfig& config, int lift, bool everything, const std::filesystem::path& data_folder,
                        Sender<JobMessage>& reports) {
  auto deck = link::discover();
  if (!deck) return finished_report(StatusKind::error, fmt::format("sync failed: {}", deck.error().error));
  // Sends one unfinished info report per file, such as "syncing... [3/12] <path>", so the status
  // line counts up while the job keeps running.
  const auto progress = [&](std::size_t number, std::size_t total, std::string_view path) {
    reports.send(status_report(StatusKind::info, fmt::format("syncing... [{}/{}] {}", number, total, path)));
  };
  const auto look = link::sync_look(std::nullopt, lift);
  auto pushed = link::push_config(*deck, config, look, everything, data_folder, progress);
  if (!pushed) return finished_report(StatusKind::error, fmt::format("sync failed: {}", pushed.error()));
  // A push that changed nothing returns 0, which gets its own wording instead of "synced 0 changed
  // icon(s)".
  if (*pushed == 0) return finished_report(StatusKind::ok, "already up to date on the deck");
  return finished_report(StatusKind::ok, fmt::format("synced {} changed icon(s) to the deck", *pushed));
}

void start_probe(StudioApp& app) {
  // A probe does not hold the deck, so the deck menu items stay enabled. Its only message carries
  // the deck answer, with no status, and is already marked finished.
  start_job(app, JobKind::probe, false, [](Sender<JobMessage>&) {
    return JobMessage{std::nullopt, probe_deck(), true};
  });
}

// The lambda captures a moved config and a copy of the data folder, so the thread needs nothing
// from `app` once it starts. holds_deck is true, so the deck menu items stay disabled until
// drain_job sees the end.
void start_sync_job(StudioApp& app, CompiledConfig config, int lift, bool everything) {
  set_status(app, StatusKind::info, "syncing...");
  start_job(app, JobKind::sync, true,
            [config = std::move(config), lift, everything, folder = app.data_folder](Sender<JobMessage>& reports) {
              return push_to_deck(config, lift, everything, folder, reports);
            });
}

// The return after the switch covers any value that is not one of the three cases, and treats it
// as an error.
StatusKind status_kind_of(SyncOutcomeKind kind) {
  switch (kind) {
    case SyncOutcomeKind::ok: return StatusKind::ok;
    case SyncOutcomeKind::warning: return StatusKind::warning;
    case SyncOutcomeKind::error: return StatusKind::error;
  }
  return StatusKind::error;
}

// The daemon answers a sync by writing its outcome under a new number; a full sync over the serial
// line can take minutes. Polling the file keeps the hand-off one-way, as the command line's is.
JobMessage wait_for_daemon_sync(const std::filesystem::path& data_folder, std::uint64_t last_number,
                                Sender<JobMessage>& reports) {
  // Looks every 100 ms for up to 10 minutes. On every 10th look, about once a second, it also
  // checks that the daemon is still alive.
  constexpr std::chrono::milliseconds look_interval{100};
  constexpr int looks_per_daemon_check = 10;
  constexpr std::chrono::minutes patience{10};
  const auto give_up = Clock::now() + patience;
  for (int look = 1; Clock::now() < give_up; ++look) {
    // Only an outcome whose number differs from the one read before the request counts; an older
    // outcome still in the file is ignored.
    if (const auto outcome = read_sync_outcome(data_folder); outcome && outcome->number != last_number) {
      return finished_report(status_kind_of(outcome->kind), outcome->text);
    }
    if (look % looks_per_daemon_check == 0 && !daemon_running()) {
      return finished_report(StatusKind::error, "the deck daemon stopped before it said how the sync went");
    }
    // Waiting on the channel serves as the pause between looks, so a closing Studio ends the job
    // within one look instead of after the full patience.
    if (reports.wait_for_close(look_interval)) return finished_report(StatusKind::info, "");  // Studio is closing
  }
  // Ten minutes with neither an answer nor a dead daemon: the job ends with a warning, not an
  // error.
  return finished_report(StatusKind::warning, "the deck daemon did not say how the sync went - see deck.log");
}

// The wait holds the deck even though the daemon does the writing, so Studio's own firmware write
// and "Sync everything" stay disabled meanwhile.
void start_daemon_sync_wait(StudioApp& app, std::uint64_t last_number, bool everything) {
  set_status(app, StatusKind::info, fmt::format("the deck daemon is syncing{}...", everything ? " everything" : ""));
  start_job(app, JobKind::sync, true, [folder = app.data_folder, last_number](Sender<JobMessage>& reports) {
    return wait_for_daemon_sync(folder, last_number, reports);
  });
}

// Sorts a copy, so app.profiles keeps the order the editor shows while the compile sees profile
// order.
Result<CompiledConfig> compile_document(const StudioApp& app, const CompileOptions& options) {
  // The card counts profiles in profile order, as a sync from the saved files would.
  auto profiles = app.profiles;
  sort_profiles(profiles);
  return compile(profiles, app.profiles_folder, app.grid.cols, app.grid.rows, options);
}

}  // namespace

// Checks run in order. With no known firmware the status is info. A refusal reason gives an
// "incompatible" warning, which takes precedence over an update offer. A firmware different from
// `carried` gives a warning such as "deck X - Y available". Otherwise the status is ok.
std::pair<StatusKind, std::string> deck_status_text(const DeckSeen& seen, std::optional<Version> carried) {
  if (!seen.firmware) return {StatusKind::info, "no deck connected"};
  const auto version = format_version(*seen.firmware);
  if (!seen.incompatible.empty()) return {StatusKind::warning, fmt::format("deck {} - incompatible", version)};
  if (firmware_update_offered(seen, carried)) {
    return {StatusKind::warning, fmt::format("deck {} - {} available", version, format_version(*carried))};
  }
  return {StatusKind::ok, fmt::format("deck {}", version)};
}

bool firmware_update_offered(const DeckSeen& seen, std::optional<Version> carried) {
  // Any difference counts, whether the deck's firmware is older or newer than the carried one;
  // with no carried image there is never an offer.
  return seen.firmware && carried && *seen.firmware != *carried;
}

void refresh_deck_status(StudioApp& app, Clock::time_point now) {
  auto& deck = app.deck;
  // last_read is stamped before both branches. With a daemon, the record is read at most once a
  // second. Without one, the probe checks below also run at most once a second.
  if (deck.last_read && now - *deck.last_read < device_record_interval) return;
  deck.last_read = now;
  if (daemon_running()) {
    const auto record = read_device_record(app.data_folder);
    // A missing or unreadable record clears the deck to "no deck connected".
    deck.seen = record ? DeckSeen{record->firmware, record->unusable_because} : DeckSeen{};
    return;
  }
  // No probe while any job runs, including a sync or a flash. An unset last_probe lets the first
  // call without a daemon probe at once.
  if (app.job || (deck.last_probe && now - *deck.last_probe < probe_interval)) return;
  deck.last_probe = now;
  start_probe(app);
}

// Applies every queued report in the order sent. A later status or deck answer replaces an earlier
// one, so only the newest shows. The finished flag is gathered over the whole batch, so the slot
// is freed only after all its reports are applied.
void drain_job(StudioApp& app) {
  if (!app.job) return;
  bool finished = false;
  for (auto& report : app.job->messages.take_all()) {
    if (report.status) app.status = std::move(*report.status);
    if (report.deck) app.deck.seen = std::move(*report.deck);
    finished = finished || report.finished;
  }
  // Destroying the job joins its thread, which has already sent its last report.
  if (finished) app.job.reset();
}

void sync(StudioApp& app, bool everything) {
  save(app);
  // save reports through the status line. If the status is an error after it, the sync stops
  // before anything is compiled or handed off.
  if (app.status.kind == StatusKind::error) return;
  // Read once, so the compile and a push from Studio use the same brightness lift.
  const auto options = current_compile_options();
  auto config = compile_document(app, options);
  if (!config) {
    set_status(app, StatusKind::error, fmt::format("compile failed: {}", config.error()));
    return;
  }
  // Read before the request, so that the daemon's answer cannot come first.
  const auto last_outcome = read_sync_outcome(app.data_folder);
  auto handed = hand_sync(everything);
  if (!handed) {
    set_status(app, StatusKind::error, fmt::format("sync failed: {}", handed.error()));
    return;
  }
  if (*handed == HandOff::taken) {
    // With no outcome file yet, 0 serves as the baseline.
    start_daemon_sync_wait(app, last_outcome ? last_outcome->number : 0, everything);
    return;
  }
  // The daemon did not take the request, so Studio pushes the compiled config itself, as a job
  // that holds the deck.
  start_sync_job(app, std::move(*config), options.render.lift, everything);
}

}  // namespace korrimand::studio
