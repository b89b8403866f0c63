#pragma once
// The device settings of device.json in the data folder: the grid of every page and the four
// readings of the status strip.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "profile/grid.h"

namespace korrimand {

/// The readings the strip can show, in their fixed order (Studio's chooser lists them so).
enum class Reading : std::uint8_t { cpu, ram, down, up, disk_used, disk_busy, gpu, temp, battery, uptime };

inline constexpr std::array<Reading, 10> all_readings = {
    Reading::cpu,       Reading::ram, Reading::down, Reading::up,      Reading::disk_used,
    Reading::disk_busy, Reading::gpu, Reading::temp, Reading::battery, Reading::uptime,
};

/// What device.json holds: "cpu", "disk_used", ...
[[nodiscard]] std::string_view reading_name(Reading reading);
/// What Studio shows: "CPU", "disk space", ...
[[nodiscard]] std::string_view reading_label(Reading reading);
/// The reading with this exact name, if any.
[[nodiscard]] std::optional<Reading> reading_from_name(std::string_view name);

/// The strip's corners in order: top left, top right, bottom left, bottom right.
using StatusBar = std::array<Reading, 4>;

inline constexpr StatusBar default_bar = {Reading::cpu, Reading::ram, Reading::down, Reading::up};

/// Settings that belong to the deck rather than to a profile.
struct Settings {
  GridRaw grid{};
  StatusBar bar = default_bar;

  bool operator==(const Settings&) const = default;
};

/// The settings in this device.json text; anything unreadable or off the ladder gives the defaults.
[[nodiscard]] Settings settings_from_json(std::string_view text);

/// device.json as `save_settings` writes it: grid then bar, two-space indent.
[[nodiscard]] Result<std::string> settings_to_json(const Settings& settings);

/// Reads device.json from `data_folder`. Never fails: a missing, unreadable or bad file is the defaults.
[[nodiscard]] Settings load_settings(const std::filesystem::path& data_folder);
/// Reads device.json from the data folder.
[[nodiscard]] Settings load_settings();

/// Writes device.json into `data_folder`, creating the folder ("creating {}", "encoding device
/// settings", "writing {}").
[[nodiscard]] Status save_settings(const std::filesystem::path& data_folder, const Settings& settings);
/// Writes device.json into the data folder.
[[nodiscard]] Status save_settings(const Settings& settings);

}  // namespace korrimand
