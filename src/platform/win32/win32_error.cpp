/*
 * Win32 error codes become Error values in the system's own words, and window classes are
 * registered for the win32 backends. register_window_class reports failure through
 * fail_last_error, which passes the thread's last error code to windows_error.
 */
#include "platform/win32/win32_error.h"

#include <string>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {

Error windows_error(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length > 0 ? to_utf8(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) LocalFree(text);
  // Strips the system's line ending and final period, so "Access is denied.\r\n" becomes "Access
  // is denied"; a code with no message reads "system error 5".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = fmt::format("system error {}", code);
  return Error{std::move(message), nullptr};
}

Status register_window_class(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  window.lpfnWndProc = procedure;
  window.hInstance = GetModuleHandleW(nullptr);
  window.lpszClassName = name;
  if (RegisterClassExW(&window) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return fail_last_error("registering the window class {}", to_utf8(name));
  }
  return {};
}

}  // namespace korrimand::platform
