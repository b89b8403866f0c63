#include "platform/runtime_dir.h"

#include <windows.h>

#include "platform/system.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_error.h"

namespace korrimand::platform {

// %LOCALAPPDATA% lies in the user's own profile, which only that user (and administrators) can
// open: the folder below it is private without rights of its own. It stays on this machine, where
// %APPDATA% would roam with the user's profile.
Result<std::filesystem::path> runtime_dir() {
  const auto base = environment_variable("LOCALAPPDATA");
  if (!base) return fail("LOCALAPPDATA is not set; cannot place the runtime folder");
  const std::filesystem::path folder = std::filesystem::path(to_wide(*base)) / L"Korrimand";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return fail_last_error("creating {}", to_utf8(folder.wstring()));
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail_last_error("checking {}", to_utf8(folder.wstring()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail("{} is not a folder", to_utf8(folder.wstring()));
  return folder;
}

}  // namespace korrimand::platform
