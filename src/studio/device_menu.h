#pragma once
// The device menu's work, apart from its drawing: the grid with its reflow, the strip's readings,
// the settings files, the calendar address, firmware writes, package installs and the update check
// with its download. Each operation ends in a status message.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "studio/studio_app.h"

namespace korrimand::studio {
struct StudioView;
}

namespace korrimand::studio {

/// Reads the settings files the menu shows, and the site and kind of copy the update check needs.
void load_device_menu(StudioApp& app);

/// Pages, over all profiles, that hold more tiles than `cells`.
[[nodiscard]] std::size_t pages_over(const std::vector<Profile>& profiles, std::size_t cells);
/// The menu's grid choice: applied at once when every page fits, else "Pages do not fit" opens.
void choose_grid(StudioApp& app, GridRaw grid);
/// Reflows every profile to `grid` as one undo step and writes the device settings.
void apply_grid_change(StudioApp& app, GridRaw grid);

/// The strip's corners as the menu names them.
inline constexpr std::array<std::string_view, 4> corner_names = {"top left", "top right", "bottom left", "bottom right"};
void set_bar_reading(StudioApp& app, std::size_t corner, Reading reading);

/// The "bright" slider: `preview` while it is dragged, `commit` when the drag ends.
void preview_brightness(StudioApp& app, int value);
void commit_brightness(StudioApp& app);
void set_hold_mark_file(StudioApp& app, bool on);
void set_notifications_file(StudioApp& app, bool on, int seconds);
void set_usage_file(StudioApp& app, bool on);
/// Removes the calendar file for an empty text, writes an https:// or webcal:// address, refuses
/// anything else.
void commit_calendar_address(StudioApp& app, std::string_view text);

/// "firmware {}" with the carried version, or the file's name.
[[nodiscard]] std::string firmware_label(const std::optional<std::filesystem::path>& file);
/// Asks the running daemon to write the carried image or `file`, or writes it from a background job
/// that holds the deck.
void start_firmware_write(StudioApp& app, const std::optional<std::filesystem::path>& file);

/// Reads a package file; a package opens the install dialog.
[[nodiscard]] Status open_package_file(StudioApp& app, const std::filesystem::path& file);
/// The install dialog's "Install": installs with the permissions accepted, rebuilds the registry,
/// checks the dependencies and asks the daemon to sync.
void install_pending_package(StudioApp& app);

/// The About dialog's rows, in order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> about_facts(const StudioApp& app);
/// The rows as "{}: {}" lines, for the clipboard.
[[nodiscard]] std::string about_details(const StudioApp& app);

/// Starts the update check as a background job; its answer arrives through `drain_update_news`.
void start_update_check(StudioApp& app);
/// Starts downloading the offered file as a background job.
void start_download(StudioApp& app);
/// Takes what the update jobs sent: a newer release opens "A newer version".
void drain_update_news(StudioApp& app);
/// How much of the offered file has arrived, 0-100, while it downloads.
[[nodiscard]] int download_percent(const StudioApp& app);
/// The offered file's size as "{} MB" with one decimal.
[[nodiscard]] std::string megabytes(std::uint64_t bytes);
/// Shows the downloaded file in the file manager; a downloaded file is never run.
void show_downloaded_file(StudioApp& app);
/// Opens the product web site in the browser (https only).
void open_product_site(StudioApp& app);
/// Opens the data folder in the file manager.
void open_data_folder(StudioApp& app);
/// Opens the site's download page in the browser.
void open_download_page(StudioApp& app);

/// The "bright" slider, the "device" menu and "about", in the bottom bar; the stage's previews follow
/// the brightness and the hold mark.
void draw_device_controls(StudioApp& app, StudioView& view);
/// The device menu's dialogs, each while its state is set, in their fixed order.
void draw_device_dialogs(StudioApp& app);

}  // namespace korrimand::studio
