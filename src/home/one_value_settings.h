#pragma once
// The small settings files of the data folder, each one value or two words, and the process-wide
// values they are loaded into at start. A missing or unreadable file means the default.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace korrimand {

/// The most a settings file is read of: a number or two words, and anything longer is unreadable.
inline constexpr std::uint64_t setting_file_limit = 4096;

struct NotifySetting {
  bool on = true;
  int seconds = 2;  ///< 1-10
  bool operator==(const NotifySetting&) const = default;
};

/// Read rules, applied to a file's text (nothing when the file is missing or unreadable).
[[nodiscard]] int read_brightness(std::optional<std::string_view> text);
[[nodiscard]] bool read_hold_mark(std::optional<std::string_view> text);
[[nodiscard]] NotifySetting read_notify(std::optional<std::string_view> text);
[[nodiscard]] bool read_usage_switch(std::optional<std::string_view> text);

/// Loads all four files from `data_folder` into the process values.
void load_one_value_settings(const std::filesystem::path& data_folder);

/// Reads deck-notify.txt again, as the daemon does before every notice; a missing or unreadable
/// file keeps the values in use.
void reload_notifications(const std::filesystem::path& data_folder);

/// The process values. Thread-safe.
[[nodiscard]] int brightness();
[[nodiscard]] bool hold_mark();
[[nodiscard]] NotifySetting notifications();
[[nodiscard]] bool usage_log_on();

/// Store the value for this process and write its file in the data folder. The process value changes
/// even when the write fails; the error says which file did not take it.
[[nodiscard]] Status set_brightness(int value);
[[nodiscard]] Status set_hold_mark(bool on);
[[nodiscard]] Status set_notifications(bool on, int seconds);

/// Stores the usage switch and writes deck-usage.txt.
[[nodiscard]] Status set_usage_log(bool on);

/// Limits notification seconds to 1-10.
[[nodiscard]] int clamp_notify_seconds(int seconds);

}  // namespace korrimand
