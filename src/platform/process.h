#pragma once
// Starting other programs. They run detached: the caller never waits for them.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace korrimand::platform {

/// Starts `argv[0]` (looked up on PATH) with the given arguments, detached from this process and
/// reaped by the system. Fails when the program cannot be started.
[[nodiscard]] Status start_detached(std::span<const std::string> argv);

/// How a program that was waited for ended, and what it wrote.
struct ProgramRun {
  int exit_code = 0;
  std::string output;       ///< its standard output, up to the limit given
  std::string errors;       ///< its standard error, up to the same limit
  bool output_cut = false;  ///< it wrote more than the limit; the rest was read and dropped
};

/// Runs `argv[0]` (looked up on PATH) to its end, with nothing to read and no console window, and
/// collects what it writes. A program still running after `time_limit` is ended, and that is the
/// error; so is a program that cannot be started, and one ended by `end_waited_programs`.
[[nodiscard]] Result<ProgramRun> run_program(std::span<const std::string> argv, std::chrono::milliseconds time_limit,
                                             std::size_t output_limit);

/// Ends every program that `run_program` is waiting for, in whichever thread, and from then on
/// refuses to start one: a process on its way out leaves none of them running. Returns once they
/// have ended, or after about two seconds.
void end_waited_programs();

/// Starts the system's shell on one command, detached: `cmd /C` on Windows, `/bin/sh -c` on Linux.
/// The command reaches the shell as it is; its exit status is never looked at.
[[nodiscard]] Status start_shell_command(std::string_view command);

/// Hands a link to the desktop's handler for it: ShellExecuteW "open" on Windows, xdg-open on Linux.
/// The error is the reason alone; callers name the link.
[[nodiscard]] Status open_with_desktop(std::string_view target);

/// The web-request program and the file its output is thrown into: "curl.exe" and "NUL" on
/// Windows, "curl" and "/dev/null" on Linux.
[[nodiscard]] std::string_view web_request_program();
[[nodiscard]] std::string_view null_device();

/// Opens a text file for reading in the desktop's viewer, detached: notepad.exe on Windows,
/// xdg-open on Linux.
[[nodiscard]] Status show_text_file(const std::filesystem::path& file);

}  // namespace korrimand::platform
