/*
 * Carries out the device menu's choices and keeps app.device_menu in step with the data folder.
 * load_device_menu reads the small settings files into the menu state. Each switch or slider
 * writes its file back through write_device_file, which also reloads the process's settings; the
 * grid and the status bar go through save_settings instead. Firmware writes, update checks and
 * downloads run as background jobs via start_job. The update jobs also send UpdateNews on a second
 * channel, which drain_update_news turns into the state of the offer dialog. Each operation
 * reports through a status message.
 */
#include "studio/device_menu.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "actions/runners.h"
#include "base/text.h"
#include "base/utf8_path.h"
#include "calendar/feed.h"
#include "firmware/carried_firmware.h"
#include "firmware/flash.h"
#include "home/daemon_requests.h"
#include "home/data_dir.h"
#include "home/one_value_settings.h"
#include "link/frame_format.h"
#include "packages/dependencies.h"
#include "packages/store.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/show_file.h"
#include "profile/reflow.h"
#include "studio/deck_jobs.h"
#include "studio/session.h"
#include "platform/wording.h"

namespace korrimand::studio {
namespace {

// Collapses any read failure, such as a missing file or one over `limit`, into "no text", so each
// read_* parser below gets nullopt rather than an error.
std::optional<std::string> read_setting_text(const std::filesystem::path& file,
                                             std::uint64_t limit = setting_file_limit) {
  auto text = platform::read_file(file, limit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The view points into the optional's string. At the calls below, the temporary optional lives
// until the end of the full expression, which covers the parser that reads the view.
std::optional<std::string_view> text_view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Writes one settings file of the data folder; the process's own value follows what is on disk.
bool write_device_file(StudioApp& app, std::string_view name, std::string_view text) {
  const auto path = app.data_folder / name;
  if (auto written = platform::replace_file(path, text); !written) {
    set_status(app, StatusKind::error, fmt::format("could not write {}: {}", name, written.error()));
    return false;
  }
  // Reloads the one-value settings from the folder, so the rest of the process sees the value just
  // written.
  load_one_value_settings(app.data_folder);
  return true;
}

// A job's last message: a timestamped status with finished already set.
JobMessage menu_job_end(StatusKind kind, std::string text) {
  return JobMessage{StatusMessage{kind, std::move(text), Clock::now()}, std::nullopt, true};
}

std::string site_host(std::string_view site) {
  auto host = site.substr(site.find("://") == std::string_view::npos ? 0 : site.find("://") + 3);
  return std::string(host.substr(0, host.find('/')));
}

}  // namespace

void load_device_menu(StudioApp& app) {
  auto& menu = app.device_menu;
  const auto& folder = app.data_folder;
  menu.brightness = read_brightness(text_view(read_setting_text(folder / "deck-brightness.txt")));
  menu.hold_mark = read_hold_mark(text_view(read_setting_text(folder / "deck-holdhint.txt")));
  const auto notify = read_notify(text_view(read_setting_text(folder / "deck-notify.txt")));
  menu.notify_on = notify.on;
  menu.notify_seconds = notify.seconds;
  menu.usage_log = read_usage_switch(text_view(read_setting_text(folder / "deck-usage.txt")));
  // Cleared first, so a missing or unreadable calendar file leaves the field empty instead of
  // keeping an older address.
  menu.calendar_text.clear();
  if (const auto text = read_setting_text(folder / calendar::address_file_name, calendar::address_file_limit)) {
    menu.calendar_text = std::string(trim(*text));
  }
  menu.site = std::string(update::product_site());
  menu.portable = is_portable();
}

// Counts pages, not tiles. A page counts once when its used length is over `cells`, so two pages
// of 20 tiles on a 15-cell grid give 2.
std::size_t pages_over(const std::vector<Profile>& profiles, std::size_t cells) {
  std::size_t count = 0;
  for (const auto& profile : profiles) {
    for (const auto& page : profile.pages) count += used_length(page) > cells ? 1 : 0;
  }
  return count;
}

// Choosing the current grid does nothing. If any page would overflow, for example a page of 12
// tiles on a 5-by-2 grid of 10 cells, only the reflow dialog's state is set and nothing changes
// until its "Reflow".
void choose_grid(StudioApp& app, GridRaw grid) {
  if (grid == app.grid) return;
  const auto cells = static_cast<std::size_t>(grid.cols * grid.rows);
  if (const auto over = pages_over(app.profiles, cells); over > 0) {
    app.device_menu.reflow = PendingReflow{grid, over};
    return;
  }
  apply_grid_change(app, grid);
}

void apply_grid_change(StudioApp& app, GridRaw grid) {
  // Commits any open text edit first, so it is part of the state the undo step records.
  commit_text_edit(app);
  // The reflow runs on a copy. On failure, app.profiles, the grid and the undo history are all
  // untouched.
  auto profiles = app.profiles;
  if (auto reflowed = reflow(profiles, grid.cols, grid.rows); !reflowed) {
    set_status(app, StatusKind::error, reflowed.error().render());
    return;
  }
  // Recorded before the profiles are replaced, so the one undo step restores the pages together
  // with the grid.
  record_undo(app, "changed the grid");
  app.profiles = std::move(profiles);
  app.grid = grid;
  app.settings.grid = grid;
  // Reflow can move or drop the page the selection pointed at, so the selection is brought back in
  // range.
  clamp_selection(app);
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, fmt::format("grid is now {}", grid_label(grid.cols, grid.rows)));
  // A failed save replaces the ok status, but the new grid stays in effect in memory.
  if (auto saved = save_settings(app.data_folder, app.settings); !saved) {
    set_status(app, StatusKind::error, fmt::format("could not save the device settings: {}", saved.error()));
  }
}

void set_bar_reading(StudioApp& app, std::size_t corner, Reading reading) {
  // An out-of-range corner or an unchanged reading does nothing and sets no status.
  if (corner >= app.settings.bar.size() || app.settings.bar[corner] == reading) return;
  app.settings.bar[corner] = reading;
  if (auto saved = save_settings(app.data_folder, app.settings); !saved) {
    set_status(app, StatusKind::error, fmt::format("could not save the device settings: {}", saved.error()));
    return;
  }
  set_status(app, StatusKind::ok, "status bar changed - sync to send it to the deck");
}

// Changes only the in-memory value, clamped to 0..100, so the stage previews follow the drag. The
// dragging flag makes the end of the drag write the file once.
void preview_brightness(StudioApp& app, int value) {
  app.device_menu.brightness = std::clamp(value, 0, 100);
  app.device_menu.brightness_dragging = true;
}

// Writes the file once per drag, not once per slider frame.
void commit_brightness(StudioApp& app) {
  auto& menu = app.device_menu;
  menu.brightness_dragging = false;
  if (!write_device_file(app, "deck-brightness.txt", std::to_string(menu.brightness))) return;
  set_status(app, StatusKind::ok, fmt::format("brightness {}% - sync to send it to the deck", menu.brightness));
}

void set_hold_mark_file(StudioApp& app, bool on) {
  app.device_menu.hold_mark = on;
  if (!write_device_file(app, "deck-holdhint.txt", on ? "1" : "0")) return;
  set_status(app, StatusKind::ok, "hold mark changed - sync to send it to the deck");
}

void set_notifications_file(StudioApp& app, bool on, int seconds) {
  auto& menu = app.device_menu;
  menu.notify_on = on;
  // The file holds "<0|1> <seconds>", for example "1 7" for on at 7 seconds, with the seconds
  // clamped first.
  menu.notify_seconds = clamp_notify_seconds(seconds);
  if (!write_device_file(app, "deck-notify.txt", fmt::format("{} {}", on ? 1 : 0, menu.notify_seconds))) return;
  set_status(app, StatusKind::ok,
             on ? "notifications on - try: korrimand notify \"ping\" --from Slack" : "notifications off");
}

void set_usage_file(StudioApp& app, bool on) {
  app.device_menu.usage_log = on;
  if (!write_device_file(app, "deck-usage.txt", on ? "1" : "0")) return;
  set_status(app, StatusKind::ok, on ? "usage log on - the oracle learns from here; delete deck-usage.tsv to forget"
                                     : "usage log off - the file already written is left alone");
}

void commit_calendar_address(StudioApp& app, std::string_view text) {
  // A copy: `text` is often the field's own text, which this replaces.
  const std::string address(trim(text));
  const auto file = app.data_folder / calendar::address_file_name;
  // Empty text turns the calendar off. A failed or needless remove is ignored, so a file that was
  // never written is fine.
  if (address.empty()) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    app.device_menu.calendar_text.clear();
    app.device_menu.calendar_refusal.clear();
    set_status(app, StatusKind::ok, "calendar off - the file is removed");
    return;
  }
  auto& refusal = app.device_menu.calendar_refusal;
  // A case-sensitive prefix check. The refusal text stays under the field, and nothing on disk
  // changes.
  if (!address.starts_with("https://") && !address.starts_with("webcal://")) {
    refusal = "https:// or webcal:// only - this address is not saved";
    set_status(app, StatusKind::error, "https:// or webcal:// only");
    return;
  }
  // Kept in the field even if the write below fails, so the typed address is not lost.
  app.device_menu.calendar_text = address;
  if (auto written = platform::replace_file(file, fmt::format("{}\n", address)); !written) {
    refusal = fmt::format("could not save the URL: {}", written.error());
    set_status(app, StatusKind::error, refusal);
    return;
  }
  refusal.clear();
  // The address is a key to the whole calendar: only this user may read it.
  (void)platform::keep_private(file);
  set_status(app, StatusKind::ok, "calendar URL saved - the deck picks it up within a minute");
}

std::string firmware_label(const std::optional<std::filesystem::path>& file) {
  // A chosen file is named by its file name, and the carried image by its description.
  if (file) return utf8_of(file->filename());
  return carried_firmware_description();
}

void start_firmware_write(StudioApp& app, const std::optional<std::filesystem::path>& file) {
  // Does nothing, and sets no status, while a job that holds the deck runs; the menu item is
  // disabled in that case too.
  if (app.job && app.job->holds_deck) return;
  const auto label = firmware_label(file);
  auto handed = hand_flash(file);
  if (!handed) {
    set_status(app, StatusKind::error, fmt::format("firmware update failed: {}", handed.error()));
    return;
  }
  if (*handed == HandOff::taken) {
    set_status(app, StatusKind::ok, fmt::format("asked the running deck daemon to write {} - watch its tray balloon", label));
    return;
  }
  // Drops the known firmware, so no stale version or update offer shows while the write runs.
  app.deck.seen = DeckSeen{};
  set_status(app, StatusKind::info, fmt::format("writing {}...", label));
  start_job(app, JobKind::flash, true, [file, label](Sender<JobMessage>& reports) {
    // Each progress line from the flash becomes an unfinished info report on the status line.
    const auto progress = [&reports](std::string_view line) {
      reports.send(JobMessage{StatusMessage{StatusKind::info, std::string(line), Clock::now()}, std::nullopt, false});
    };
    auto written = flash_firmware(file, progress);
    if (!written) return menu_job_end(StatusKind::error, fmt::format("firmware update failed: {}", written.error()));
    return menu_job_end(StatusKind::ok, fmt::format("deck updated - wrote {}", label));
  });
}

Status open_package_file(StudioApp& app, const std::filesystem::path& file) {
  // A load failure is wrapped as "not a package". On success, the pending package with an empty
  // failure opens the install dialog.
  auto manifest = context(load_manifest(file), "not a package");
  if (!manifest) return fail(manifest.error());
  app.device_menu.package = PendingPackage{std::move(*manifest), file, {}};
  return {};
}

void install_pending_package(StudioApp& app) {
  auto& pending = app.device_menu.package;
  // The dialog is the only caller of this path; without a pending package there is nothing to
  // install.
  if (!pending) return;
  auto installed = install_package(pending->path, true);
  if (!installed) {
    // The dialog stays open with the reason, so the file can be put back and tried again.
    pending->failure = fmt::format("install failed: {}", installed.error());
    return;
  }
  pending.reset();
  // Rebuilt, so what the new package provides is available in this session.
  app.registry = build_registry();
  const auto missing = missing_dependencies(installed->depends_on, installed_packages());
  // Only a running daemon is asked to sync; the result of the request is ignored.
  if (daemon_running()) (void)request_sync(false);
  if (!missing.empty()) {
    set_status(app, StatusKind::warning,
               fmt::format("installed {} {} - but it depends on {} package(s) that are not here", installed->name,
                           installed->version, missing.size()));
    return;
  }
  set_status(app, StatusKind::ok,
             fmt::format("installed {} {} - {}", installed->name, installed->version, provides_summary(*installed)));
}

// One fixed list feeds both the About table and the copied details, so the two always agree.
std::vector<std::pair<std::string, std::string>> about_facts(const StudioApp& app) {
  const auto carried = carried_firmware_version();
  return {
      {"Studio", std::string(program_version)},
      {"firmware", carried ? fmt::format("{} (bundled)", format_version(*carried)) : "none (bundled)"},
      {"protocol", std::to_string(link::protocol_version)},
      {"deck", app.deck.seen.firmware ? format_version(*app.deck.seen.firmware) : "not connected"},
      {"install", app.device_menu.portable ? "portable" : "installed"},
      {"data", utf8_of(app.data_folder)},
  };
}

std::string about_details(const StudioApp& app) {
  std::string lines;
  for (const auto& [name, value] : about_facts(app)) lines += fmt::format("{}: {}\n", name, value);
  return lines;
}

void start_update_check(StudioApp& app) {
  // Refuses while any job runs. Emplacing replaces any earlier news channel, so stale news from a
  // previous check is dropped.
  if (app.job) return;
  auto [news, receiver] = make_channel<UpdateNews>();
  app.device_menu.update_news.emplace(std::move(receiver));
  app.device_menu.update_failure.clear();
  set_status(app, StatusKind::info, fmt::format("asking {} for the latest release...", site_host(app.device_menu.site)));
  // Sends news only for a failure or a newer release. "Current release" sends none, so no offer
  // opens.
  start_job(app, JobKind::update_check, false, [site = app.device_menu.site, news = std::move(news)](Sender<JobMessage>&) mutable {
    auto release = update::check_for_update(site);
    if (!release) {
      auto failure = fmt::format("update check: {}", release.error());
      news.send(UpdateNews{std::nullopt, false, failure});
      return menu_job_end(StatusKind::error, std::move(failure));
    }
    // An unparsable program version compares as a default Version.
    const auto ours = parse_version(program_version).value_or(Version{});
    if (!update::is_newer(release->version, ours)) {
      return menu_job_end(StatusKind::ok, fmt::format("{} is the current release", program_version));
    }
    const auto version = format_version(release->version);
    news.send(UpdateNews{std::move(*release), false});
    return menu_job_end(StatusKind::ok, fmt::format("{} is available", version));
  });
}

void start_download(StudioApp& app) {
  auto& offer = app.device_menu.offer;
  // Needs a free job slot and an offer that has an installable file.
  if (app.job || !offer || !offer->file) return;
  auto [news, receiver] = make_channel<UpdateNews>();
  app.device_menu.update_news.emplace(std::move(receiver));
  app.device_menu.update_failure.clear();
  // The file name comes from the release's listing and is placed in the download folder for this
  // kind of copy.
  offer->destination = update::download_folder(app.device_menu.portable) / path_from_utf8(offer->file->filename);
  offer->stage = OfferStage::downloading;
  // Reuses the update_check kind; the job does not hold the deck.
  start_job(app, JobKind::update_check, false,
                 [site = app.device_menu.site, file = *offer->file, destination = offer->destination,
                  news = std::move(news)](Sender<JobMessage>&) mutable {
                   // Failure news has no release and is not marked downloaded, so
                   // drain_update_news puts the offer back at "offered" with the failure shown.
                   if (auto downloaded = update::download_artefact(site, file, destination); !downloaded) {
                     auto failure = fmt::format("download: {}", downloaded.error());
                     news.send(UpdateNews{std::nullopt, false, failure});
                     return menu_job_end(StatusKind::error, std::move(failure));
                   }
                   news.send(UpdateNews{std::nullopt, true});
                   return menu_job_end(StatusKind::ok, "the download matches the site's checksum");
                 });
}

void drain_update_news(StudioApp& app) {
  auto& menu = app.device_menu;
  if (!menu.update_news) return;
  for (auto& news : menu.update_news->take_all()) {
    if (!news.failure.empty()) menu.update_failure = std::move(news.failure);
    // A release replaces any offer and closes About, so "A newer version" takes its place. News
    // without a release only moves an existing offer's stage.
    if (news.release) {
      auto file = update::choose_artefact(news.release->files, menu.portable);
      menu.offer = UpdateOffer{std::move(*news.release), std::move(file), OfferStage::offered, {}};
      menu.about = false;
    } else if (menu.offer) {
      menu.offer->stage = news.downloaded ? OfferStage::downloaded : OfferStage::offered;
    }
  }
}

int download_percent(const StudioApp& app) {
  const auto& offer = app.device_menu.offer;
  // With no file or a listed size of 0, the result is 0, which also keeps the division below from
  // dividing by zero.
  if (!offer || !offer->file || offer->file->bytes == 0) return 0;
  std::error_code missing;
  const auto size = std::filesystem::file_size(offer->destination, missing);
  if (missing) return 0;
  // Measured from the partial file on disk. Example: 2,500,000 of 10,000,000 bytes gives 25. It is
  // capped at 100 in case the file grows past the listed size.
  return static_cast<int>(std::min<std::uint64_t>(100, size * 100 / offer->file->bytes));
}

std::string megabytes(std::uint64_t bytes) {
  // Decimal megabytes: 1,234,567 bytes gives "1.2 MB".
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1'000'000.0);
}

void show_downloaded_file(StudioApp& app) {
  const auto& offer = app.device_menu.offer;
  // Acts only once the download is marked done.
  if (!offer || offer->stage != OfferStage::downloaded) return;
  if (auto shown = platform::show_file_in_folder(offer->destination); !shown) {
    set_status(app, StatusKind::error, fmt::format("could not open {}: {}", utf8_of(offer->destination), shown.error()));
    return;
  }
  // A portable copy is told to extract the ZIP; an installed copy gets the platform's wording for
  // running the update.
  set_status(app, StatusKind::ok,
             app.device_menu.portable ? "close Studio, then extract the ZIP over this folder"
                                      : std::string(platform::system_wording().run_downloaded_update));
}

void open_product_site(StudioApp& app) {
  // The trailing '/' makes the site's root page the address that is opened.
  const auto site = app.device_menu.site + "/";
  if (auto opened = actions::open_link(site); !opened) {
    set_status(app, StatusKind::error, fmt::format("could not open {}: {}", site, opened.error()));
  }
}

void open_data_folder(StudioApp& app) {
  if (auto opened = platform::open_with_desktop(utf8_of(app.data_folder)); !opened) {
    set_status(app, StatusKind::error, fmt::format("could not open {}: {}", utf8_of(app.data_folder), opened.error()));
  }
}

void open_download_page(StudioApp& app) {
  const auto page = fmt::format("{}/download", app.device_menu.site);
  if (auto opened = actions::open_link(page); !opened) {
    set_status(app, StatusKind::error, fmt::format("could not open {}: {}", page, opened.error()));
  }
  // The offer is cleared even if the browser did not open, so the dialog closes in either case.
  app.device_menu.offer.reset();
}

}  // namespace korrimand::studio
