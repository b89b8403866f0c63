#pragma once
// Win32 failures become error values here, at the edge, in the system's own words (UTF-8), with what
// was being done as context. Only the win32 backends include this.

#include <windows.h>

#include "base/error.h"

namespace korrimand::platform {

/// The system's message for an error code, without its trailing period and line break.
[[nodiscard]] Error windows_error(DWORD code);

/// The calling thread's last error under an outer message, as in "reading COM9: Access denied".
template <typename... Args>
[[nodiscard]] std::unexpected<Error> fail_last_error(fmt::format_string<Args...> format, Args&&... args) {
  const DWORD code = GetLastError();
  return std::unexpected(wrap(windows_error(code), fmt::format(format, std::forward<Args>(args)...)));
}

/// Registers the window class `name` with `procedure` for this program; a class an earlier window of
/// this process registered (a test's second channel or tray) is taken as it is.
[[nodiscard]] Status register_window_class(const wchar_t* name, WNDPROC procedure);

}  // namespace korrimand::platform
