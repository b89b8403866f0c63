/*
 * Thin wrappers over Win32 calls for the environment, the process's command line and file path,
 * and local time, with wide text passed out as UTF-8 through to_utf8. Both buffer loops call the
 * API again with a larger buffer until its returned length fits.
 */
#include "platform/system.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // When the buffer suffices, the call returns the characters copied, without the terminator;
    // otherwise it returns the size needed, with it. So a 300-character value first returns 301,
    // the buffer grows to 301, and the second call returns 300.
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::nullopt;  // unset, or set and empty
    if (length < value.size()) {
      value.resize(length);
      return to_utf8(value);
    }
    value.resize(length);  // too small: the length asked for includes the terminator
  }
}

std::optional<std::string> unsplit_command_line() { return to_utf8(GetCommandLineW()); }

std::optional<std::filesystem::path> executable_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    // A full buffer means the path was cut short: try again with room to spare.
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    // The sizes tried are 260, 520, and so on up to 33280; a path that still fills that buffer
    // gives nothing.
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

LocalTime local_time_now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek, now.wHour, now.wMinute, now.wSecond};
}

// Reads `wall` as local wall-clock seconds since 1970, converts it to UTC with the current time
// zone, and returns local minus UTC. For example, local noon in UTC+2 becomes 10:00 UTC, giving
// 7200. Times before 1601 and failed conversions give 0, and sub-second steps are dropped by the
// division.
std::int64_t local_offset_at(std::int64_t wall) {
  // A FILETIME counts 100 ns steps from 1601.
  constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
  constexpr std::uint64_t steps_per_second = 10000000;
  if (wall < -seconds_1601_to_1970) return 0;
  ULARGE_INTEGER steps{};
  steps.QuadPart = static_cast<std::uint64_t>(wall + seconds_1601_to_1970) * steps_per_second;
  const FILETIME wall_file{steps.LowPart, steps.HighPart};
  SYSTEMTIME local{};
  SYSTEMTIME utc{};
  FILETIME utc_file{};
  if (!FileTimeToSystemTime(&wall_file, &local) || !TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SystemTimeToFileTime(&utc, &utc_file)) {
    return 0;
  }
  const ULARGE_INTEGER utc_steps{{utc_file.dwLowDateTime, utc_file.dwHighDateTime}};
  return wall - (static_cast<std::int64_t>(utc_steps.QuadPart / steps_per_second) - seconds_1601_to_1970);
}

std::string_view command_name() { return "korrimand.exe"; }

std::string_view example_folder() { return "C:\\temp\\deckcard"; }

std::string_view example_program() { return "notepad.exe"; }

}  // namespace korrimand::platform
