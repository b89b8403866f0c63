#include "platform/foreground.h"

// The window in front and the visible windows through the user32 calls; a process image through
// OpenProcess with the least right that names it, so that other users' and elevated processes are
// read where the system allows and left empty where it does not.

#include <windows.h>

#include <array>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

constexpr int title_units = 512;
constexpr DWORD image_path_units = 260;

std::string image_path_of(DWORD process_id) {
  if (process_id == 0) return {};
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return {};
  std::array<wchar_t, image_path_units> buffer{};
  DWORD size = image_path_units;
  const bool read = QueryFullProcessImageNameW(process, 0, buffer.data(), &size) != 0;
  CloseHandle(process);
  if (!read) return {};
  return to_utf8(std::wstring_view(buffer.data(), size));
}

WindowInfo read_window(HWND window) {
  WindowInfo info;
  std::array<wchar_t, title_units> title{};
  const int length = GetWindowTextW(window, title.data(), title_units);
  if (length > 0) info.title = to_utf8(std::wstring_view(title.data(), static_cast<std::size_t>(length)));
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  info.image_path = image_path_of(process_id);
  return info;
}

BOOL CALLBACK collect_visible(HWND window, LPARAM found) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

}  // namespace

// Windows always has windows to ask about.
Status windows_readable() { return {}; }

std::optional<WindowInfo> foreground_window() {
  const HWND window = GetForegroundWindow();
  if (window == nullptr) return std::nullopt;
  return read_window(window);
}

std::vector<WindowInfo> visible_windows() {
  // Gathered first, read afterwards: reading a title may send a message to the window, which is
  // better not done from inside the enumeration.
  std::vector<HWND> windows;
  EnumWindows(&collect_visible, reinterpret_cast<LPARAM>(&windows));  // a failure keeps what was found
  std::vector<WindowInfo> infos;
  infos.reserve(windows.size());
  for (const HWND window : windows) infos.push_back(read_window(window));
  return infos;
}

}  // namespace korrimand::platform
