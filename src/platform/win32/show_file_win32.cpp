#include "platform/show_file.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_error.h"

namespace korrimand::platform {

Status show_file_in_folder(const std::filesystem::path& file) {
  // Explorer reads its own command line: "/select," then the path in quotes, which no Windows path
  // can hold, so the C runtime's quoting rules do not apply here.
  std::wstring command = L"explorer.exe /select,\"" + file.native() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started) == 0) {
    return fail_last_error("starting explorer.exe");
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

}  // namespace korrimand::platform
