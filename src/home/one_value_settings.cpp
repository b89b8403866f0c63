/*
 * Holds four small settings in atomics, filled from one file each in the data folder and written
 * back by the setters. Each read_* rule turns a file's text, or its absence, into a value, falling
 * back to defaults on missing or malformed text. load_one_value_settings runs all four rules.
 * reload_notifications refreshes only the notification pair, and only when its file reads. A
 * setter stores the value in memory first, then replaces the file in data_dir().
 */
#include "home/one_value_settings.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "base/utf8_path.h"
#include "home/data_dir.h"
#include "base/text.h"
#include "platform/files.h"

namespace korrimand {
namespace {

// Used both as the starting value and whenever the brightness file is missing or does not parse.
constexpr int default_brightness = 0;

// These starting values match what the read rules return for missing files, so values read before
// loading equal the defaults.
std::atomic<int> brightness_value{default_brightness};
std::atomic<bool> hold_mark_value{true};
std::atomic<bool> notify_on_value{true};
std::atomic<int> notify_seconds_value{2};
std::atomic<bool> usage_value{false};

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  // Reading is capped at setting_file_limit; any failure yields nothing, which the read rules
  // treat as a missing file.
  auto text = platform::read_file(path, setting_file_limit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The view borrows from the optional string. In the calls below, the temporary it borrows from
// lives until the end of the full expression that reads it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Writes to data_dir(), not to a folder passed in as the loaders take. The error names the full
// path.
Status write_setting(std::string_view file_name, std::string_view text) {
  const auto path = data_dir() / file_name;
  return context(platform::replace_file(path, text), "writing {}", utf8_of(path));
}

}  // namespace

// Example: 0 becomes 1, 30 becomes 10, and 5 stays 5.
int clamp_notify_seconds(int seconds) { return std::clamp(seconds, 1, 10); }

int read_brightness(std::optional<std::string_view> text) {
  if (!text) return default_brightness;
  const auto value = parse_byte(trim(*text));
  // A parsed value above 100 is capped at 100; text that parse_byte rejects gives the default, 0.
  return value ? std::min(*value, 100) : default_brightness;
}

// Only a trimmed "0" turns the mark off. A missing file, an empty file or any other text keeps it
// on.
bool read_hold_mark(std::optional<std::string_view> text) { return !text || trim(*text) != "0"; }

NotifySetting read_notify(std::optional<std::string_view> text) {
  NotifySetting setting;
  if (!text) return setting;
  const auto words = split_words(*text);
  // Example: "0 30" gives off with 10 seconds; "1 x" gives on with the default 2 seconds; an empty
  // file keeps both defaults.
  if (!words.empty()) setting.on = words[0] != "0";
  if (words.size() > 1) {
    if (const auto seconds = parse_byte(words[1])) setting.seconds = clamp_notify_seconds(*seconds);
  }
  return setting;
}

// Off unless the trimmed text is exactly "1", so a missing or malformed file means off.
bool read_usage_switch(std::optional<std::string_view> text) { return text && trim(*text) == "1"; }

void load_one_value_settings(const std::filesystem::path& data_folder) {
  brightness_value = read_brightness(view(read_small_file(data_folder / "deck-brightness.txt")));
  hold_mark_value = read_hold_mark(view(read_small_file(data_folder / "deck-holdhint.txt")));
  const auto notify = read_notify(view(read_small_file(data_folder / "deck-notify.txt")));
  notify_on_value = notify.on;
  notify_seconds_value = notify.seconds;
  usage_value = read_usage_switch(view(read_small_file(data_folder / "deck-usage.txt")));
}

void reload_notifications(const std::filesystem::path& data_folder) {
  const auto text = read_small_file(data_folder / "deck-notify.txt");
  // Unlike load_one_value_settings, a missing or unreadable file keeps the current values instead
  // of resetting them to the defaults.
  if (!text) return;
  const auto notify = read_notify(view(text));
  notify_on_value = notify.on;
  notify_seconds_value = notify.seconds;
}

int brightness() { return brightness_value; }
bool hold_mark() { return hold_mark_value; }
NotifySetting notifications() { return {notify_on_value, notify_seconds_value}; }
bool usage_log_on() { return usage_value; }

Status set_brightness(int value) {
  brightness_value = std::clamp(value, 0, 100);
  // The clamped value is stored and written: 150 is saved as "100".
  return write_setting("deck-brightness.txt", std::to_string(brightness_value.load()));
}

Status set_hold_mark(bool on) {
  hold_mark_value = on;
  return write_setting("deck-holdhint.txt", on ? "1" : "0");
}

Status set_notifications(bool on, int seconds) {
  notify_on_value = on;
  notify_seconds_value = clamp_notify_seconds(seconds);
  // Written as "1 5", the two-word form that read_notify reads back.
  return write_setting("deck-notify.txt", fmt::format("{} {}", on ? 1 : 0, notify_seconds_value.load()));
}

Status set_usage_log(bool on) {
  usage_value = on;
  return write_setting("deck-usage.txt", on ? "1" : "0");
}

}  // namespace korrimand
