#pragma once
// The console the program writes its log lines to, and the way an error reaches a user who has none.

#include <string_view>

namespace korrimand::platform {

/// Makes standard output usable where the platform allows it; true when it is (the console flag).
[[nodiscard]] bool attach_console();

/// Writes text to standard output and flushes it; errors are ignored. Thread-safe.
void write_console(std::string_view text);

/// Shows an error to a user who started the program without a console. Best effort. Linux: a desktop
/// notification, never blocking; Windows: a message box, which waits for the user at the exit.
void show_error_message(std::string_view title, std::string_view text);

/// Names the process for the taskbar, so its windows and notices group under the program whatever
/// started it. Best effort: a failure is ignored.
void set_taskbar_identity(std::string_view app_id);

}  // namespace korrimand::platform
