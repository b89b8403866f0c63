#pragma once
// Whole writes to a file handle, shared by the backends that write files themselves.

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/win32/win32_error.h"

namespace korrimand::platform {

/// Writes every byte, in pieces a DWORD can count. The error is the system's reason.
[[nodiscard]] inline Status write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) return std::unexpected(windows_error(GetLastError()));
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace korrimand::platform
