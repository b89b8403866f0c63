#include "platform/process.h"

#include <windows.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {
namespace {

// One argument as the C runtime's splitter will read it back: quoted when it is empty or holds a
// space, a tab or a quote; backslashes doubled only where a quote follows them.
void append_quoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') line.append(2 * backslashes + 1, L'\\');
    else line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');  // the closing quote follows them
  line += L'"';
}

}  // namespace

Status start_detached(std::span<const std::string> argv) {
  if (argv.empty()) return fail("no program to start");
  std::wstring line;
  for (const auto& argument : argv) {
    if (!line.empty()) line += L' ';
    append_quoted(line, to_wide(argument));
  }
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
