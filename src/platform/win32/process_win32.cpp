#include "platform/process.h"

#include <windows.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {

Status start_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  std::wstring line = command_line_of(argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // A console program (cmd, powershell) gets a console of its own without a window rather than a
  // window flashing up; its own process group keeps our Ctrl+C from reaching it. Nothing is inherited.
  const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &started)) {
    return fail_last_error("starting {}", argv[0]);
  }
  // Never waited for: the handles go at once, and the system cleans up after the program ends.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace korrimand::platform
