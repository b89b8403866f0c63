#include "platform/console.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shobjidl.h>

#include <mutex>

#include "platform/win32/wide_text.h"

namespace korrimand::platform {
namespace {

bool valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A standard handle the parent's console can stand in for; failures leave the handle as it was.
void use_console_where_invalid(DWORD which) {
  if (valid(GetStdHandle(which))) return;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  if (valid(console)) SetStdHandle(which, console);
}

std::mutex console_mutex;

}  // namespace

bool attach_console() {
  // A program started from a console has its handles already; one started from Explorer (a GUI
  // program) has none, but may borrow the console of the shell that started it.
  if (valid(GetStdHandle(STD_OUTPUT_HANDLE))) return true;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  use_console_where_invalid(STD_OUTPUT_HANDLE);
  use_console_where_invalid(STD_ERROR_HANDLE);
  return true;
}

void write_console(std::string_view text) {
  const std::lock_guard lock(console_mutex);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!valid(out)) return;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    // A console shows UTF-16 whatever its code page; the UTF-8 bytes would show as the code page's.
    const std::wstring wide = to_wide(text);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // A pipe or a file gets the bytes as they are, UTF-8. No FlushFileBuffers: WriteFile keeps nothing
  // back, and on a pipe it would wait for the reader.
  while (!text.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!WriteFile(out, text.data(), piece, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void show_error_message(std::string_view title, std::string_view text) {
  MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(title).c_str(), MB_ICONERROR);
}

void set_taskbar_identity(std::string_view app_id) {
  (void)SetCurrentProcessExplicitAppUserModelID(to_wide(app_id).c_str());
}

}  // namespace korrimand::platform
