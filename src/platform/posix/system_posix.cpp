/*
 * POSIX answers for the environment, the executable's path, local time and the zone offset, plus
 * fixed names for this platform. unsplit_command_line always returns nullopt here.
 */
#include "platform/system.h"

#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <system_error>

namespace korrimand::platform {

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> unsplit_command_line() { return std::nullopt; }

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  // When /proc/self/exe cannot be read, the result is nullopt.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

LocalTime local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (localtime_r(&now, &parts) == nullptr) return {};
  // tm_year counts from 1900 and tm_mon from 0.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

// Splits wall into UTC fields and lets mktime read them back as local time, so the difference is
// the offset. For example, in UTC+2 the 12:00 fields become a time_t 7200 below wall, giving 7200.
std::int64_t local_offset_at(std::int64_t wall) {
  const auto as_utc = static_cast<std::time_t>(wall);
  std::tm parts{};
  if (gmtime_r(&as_utc, &parts) == nullptr) return 0;
  parts.tm_isdst = -1;  // the zone's rules say whether summer time applies then
  errno = 0;
  const std::time_t local = std::mktime(&parts);
  // -1 is also a real time, one second before the epoch, so only a set errno marks failure.
  if (local == static_cast<std::time_t>(-1) && errno != 0) return 0;
  return wall - static_cast<std::int64_t>(local);
}

std::string_view command_name() { return "korrimand"; }

std::string_view example_folder() { return "/tmp/deckcard"; }

std::string_view example_program() { return "firefox"; }

}  // namespace korrimand::platform
