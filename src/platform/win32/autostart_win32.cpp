#include "platform/autostart.h"

// Starting with Windows: the value "Korrimand" under HKEY_CURRENT_USER's Run key, a REG_SZ holding
// the command line. The registry calls return their error code instead of setting the last error.

#include <windows.h>

#include <array>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* value_name = L"Korrimand";
// 2048 bytes: at most 1023 units of text and the terminating NUL. A longer value reads as none.
constexpr DWORD read_buffer_bytes = 2048;

}  // namespace

std::string_view autostart_label() { return "Start with Windows"; }

std::optional<std::string> read_autostart() {
  std::array<wchar_t, read_buffer_bytes / sizeof(wchar_t)> buffer{};
  DWORD size = read_buffer_bytes;
  // RRF_RT_REG_SZ refuses other types and makes sure the text comes back terminated.
  if (RegGetValueW(HKEY_CURRENT_USER, run_key, value_name, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::size_t units = size / sizeof(wchar_t);
  std::wstring_view text(buffer.data(), units);
  if (const auto end = text.find(L'\0'); end != std::wstring_view::npos) text = text.substr(0, end);
  return to_utf8(text);
}

Status write_autostart(std::string_view command) {
  const std::wstring wide = to_wide(command);
  // The terminating NUL is part of a REG_SZ's data.
  const auto bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
  const LSTATUS result = RegSetKeyValueW(HKEY_CURRENT_USER, run_key, value_name, REG_SZ, wide.c_str(), bytes);
  if (result != ERROR_SUCCESS) {
    return fail(wrap(windows_error(static_cast<DWORD>(result)), "writing the Run value Korrimand"));
  }
  return {};
}

Status remove_autostart() {
  const LSTATUS result = RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, value_name);
  if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) return {};
  return fail(wrap(windows_error(static_cast<DWORD>(result)), "deleting the Run value Korrimand"));
}

}  // namespace korrimand::platform
