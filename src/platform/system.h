#pragma once
// Facts about the running process and the machine: environment, executable path, local time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand::platform {

/// The value of an environment variable, or nothing when it is unset or empty.
[[nodiscard]] std::optional<std::string> environment_variable(const char* name);

/// The whole command line as one text (UTF-8) where the OS hands it over unsplit, so the caller
/// splits it by that OS's rules; nothing where the arguments arrive split already (POSIX's argv).
[[nodiscard]] std::optional<std::string> unsplit_command_line();

/// Full path of the running executable, when the platform can tell it.
[[nodiscard]] std::optional<std::filesystem::path> executable_path();

/// The program's name as the user types it in this system's terminal: "korrimand.exe" on Windows,
/// "korrimand" on Linux. Hints that tell the user what to run use it.
[[nodiscard]] std::string_view command_name();

/// A folder to show in examples, in this system's own form.
[[nodiscard]] std::string_view example_folder();

/// A program to show in examples of what a tile can start, as this system names it.
[[nodiscard]] std::string_view example_program();

/// Local wall-clock time, broken down. Weekday counts from Sunday = 0; month from 1.
struct LocalTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int weekday = 4;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// The current local time. Thread-safe.
[[nodiscard]] LocalTime local_time_now();

/// The offset from UTC (local time minus UTC, in seconds) in force at a local wall-clock time given
/// as seconds since 1970 read as though UTC: that date's daylight saving applies. 0 when the system
/// cannot tell (a year it does not cover). Thread-safe.
[[nodiscard]] std::int64_t local_offset_at(std::int64_t wall);

}  // namespace korrimand::platform
