#pragma once
// Starting other programs. They run detached: the caller never waits for them.

#include <filesystem>
#include <span>
#include <string>

#include "base/error.h"

namespace korrimand::platform {

/// Starts `argv[0]` (looked up on PATH) with the given arguments, detached from this process and
/// reaped by the system. Fails when the program cannot be started.
[[nodiscard]] Status start_detached(std::span<const std::string> argv);

/// Opens a text file for reading in the desktop's viewer, detached: notepad.exe on Windows,
/// xdg-open on Linux.
[[nodiscard]] Status show_text_file(const std::filesystem::path& file);

}  // namespace korrimand::platform
