/*
 * Maps readings to their file names and display labels, and reads and writes device.json, which
 * holds the grid and the bar's readings. Reading is lenient: a missing or unreadable file, or any
 * fault in it, gives the default Settings. An unknown bar entry keeps that corner's default.
 * Writing always emits every field, "grid" then "bar", pretty-printed with a trailing newline. The
 * parameterless overloads use data_dir().
 */
#include "profile/settings.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "platform/files.h"

namespace korrimand {

std::string_view reading_name(Reading reading) {
  switch (reading) {
    case Reading::cpu:
      return "cpu";
    case Reading::ram:
      return "ram";
    case Reading::down:
      return "down";
    case Reading::up:
      return "up";
    case Reading::disk_used:
      return "disk_used";
    case Reading::disk_busy:
      return "disk_busy";
    case Reading::gpu:
      return "gpu";
    case Reading::temp:
      return "temp";
    case Reading::battery:
      return "battery";
    case Reading::uptime:
      return "uptime";
  }
  // Reached only for a value outside the enumerators, which is given the first reading's name.
  return "cpu";
}

std::string_view reading_label(Reading reading) {
  switch (reading) {
    case Reading::cpu:
      return "CPU";
    case Reading::ram:
      return "memory";
    case Reading::down:
      return "download";
    case Reading::up:
      return "upload";
    case Reading::disk_used:
      return "disk space";
    case Reading::disk_busy:
      return "disk activity";
    case Reading::gpu:
      return "GPU";
    case Reading::temp:
      return "temperature";
    case Reading::battery:
      return "battery";
    case Reading::uptime:
      return "uptime";
  }
  // As in reading_name, a value outside the enumerators falls back to the first reading's label.
  return "CPU";
}

std::optional<Reading> reading_from_name(std::string_view name) {
  const auto found =
      std::find_if(all_readings.begin(), all_readings.end(), [&](Reading r) { return reading_name(r) == name; });
  if (found == all_readings.end()) return std::nullopt;
  return *found;
}

namespace {

constexpr std::string_view settings_file = "device.json";
constexpr std::uint64_t settings_file_limit = 64 * 1024;  // a grid and four readings

// Reads what is there; any fault at all means the caller falls back to the defaults.
Result<Settings> read_settings(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return fail(std::move(document.error()));
  auto object = JsonObject::open(*document, "device settings");
  if (!object) return fail(std::move(object.error()));
  Settings settings;
  std::vector<std::string> bar;
  JsonFields fields(*object);
  // Both keys are optional. A missing "grid" or "bar" leaves the default in place, but a value of
  // the wrong type fails the whole read.
  fields.optional("grid", settings.grid, read_grid).optional("bar", bar, array_of(json_string));
  if (!fields.status()) return fail(fields.status().error());
  // Each corner takes its entry when that names a reading, and keeps its default otherwise.
  for (std::size_t corner = 0; corner < settings.bar.size() && corner < bar.size(); ++corner) {
    // Entries past the bar's size are ignored, and corners past a short array keep their defaults.
    if (const auto reading = reading_from_name(bar[corner])) settings.bar[corner] = *reading;
  }
  return settings;
}

}  // namespace

Settings settings_from_json(std::string_view text) {
  // A single fault anywhere discards the whole file, so a good grid is lost along with a malformed
  // bar.
  return read_settings(text).value_or(Settings{});
}

Result<std::string> settings_to_json(const Settings& settings) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["grid"] = nlohmann::ordered_json{{"cols", settings.grid.cols}, {"rows", settings.grid.rows}};
  nlohmann::ordered_json bar = nlohmann::ordered_json::array();
  // Every corner is written by name, so reading the file back restores the same readings.
  for (const Reading reading : settings.bar) bar.push_back(std::string(reading_name(reading)));
  out["bar"] = std::move(bar);
  return context(write_json(out, JsonLayout::pretty), "encoding device settings");
}

Settings load_settings(const std::filesystem::path& data_folder) {
  const auto text = platform::read_file(data_folder / settings_file, settings_file_limit);
  // Any read failure, such as a missing file or one over the 64 KiB limit, gives the defaults
  // rather than an error.
  if (!text) return Settings{};
  return settings_from_json(*text);
}

Settings load_settings() {
  return load_settings(data_dir());
}

Status save_settings(const std::filesystem::path& data_folder, const Settings& settings) {
  std::error_code error;
  // The data folder may not exist on a first save, so it is created before the file is replaced.
  std::filesystem::create_directories(data_folder, error);
  if (error) return fail(wrap(make_error("{}", error.message()), fmt::format("creating {}", utf8_of(data_folder))));
  auto text = settings_to_json(settings);
  if (!text) return fail(std::move(text.error()));
  const auto path = data_folder / settings_file;
  // The file ends in a newline, and replacing it writes the whole file at once rather than
  // appending.
  return context(platform::replace_file(path, *text + "\n"), "writing {}", utf8_of(path));
}

Status save_settings(const Settings& settings) {
  return save_settings(data_dir(), settings);
}

}  // namespace korrimand
