#pragma once
// The one log of every role: "HH:MM:SS message" lines to the console (when there is one) and to
// deck.log in the data folder, which rotates to deck.log.1 past 256 KiB.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korrimand {

inline constexpr std::uint64_t log_rotation_limit = 262'144;
/// The most the log is read of: rotation keeps it far below, and a longer file is unreadable.
inline constexpr std::uint64_t log_read_limit = 16 * log_rotation_limit;

/// Writes one line to the console and to deck.log. Never fails; callable from any thread.
void log_line(std::string_view message);

/// Writes "[{tag}] {message}", the line of one package's own work. Only these lines start with a
/// tag: a message of log_line that would (a package's name, say) has its bracket escaped.
void log_tagged_line(std::string_view tag, std::string_view message);

/// The tag of a line that log_tagged_line wrote ("HH:MM:SS [tag] ..."), or none.
[[nodiscard]] std::optional<std::string_view> line_tag(std::string_view line);

/// Runs `work` with the lines this thread logs meanwhile counted instead of written, and returns how
/// many: work that could write without bound reports itself in one line of its own instead.
std::size_t hold_back_lines(const std::function<void()>& work);

/// Writes the text and a line break to the console alone (when there is one), for output that
/// quotes the log itself and must not be written into it again.
void console_line(std::string_view text);

/// The console flag: set when standard output is usable. log_line echoes only when it is set.
void set_console_flag(bool usable);
[[nodiscard]] bool console_flag();

/// deck.log in the data folder.
[[nodiscard]] std::filesystem::path log_path();

/// "HH:MM:SS message\n".
[[nodiscard]] std::string format_log_line(int hour, int minute, int second, std::string_view message);

/// "HH:MM:SS [tag] message\n".
[[nodiscard]] std::string format_tagged_log_line(int hour, int minute, int second, std::string_view tag,
                                                 std::string_view message);

/// The text with every control character shown as an escape ("\n", "\r", "\t", else "\x1B"), so
/// a log line stays one line whatever a user or a file put into it.
[[nodiscard]] std::string escape_control_characters(std::string_view text);

/// One log file as this process sees it. Not thread-safe: log_line guards its own under a lock.
struct LogFile {
  enum class State { not_opened, open, failed };
  std::filesystem::path path;
  State state = State::not_opened;
  std::FILE* handle = nullptr;
  std::uint64_t size = 0;  ///< its size when opened plus what this process appended since
};

/// Opens the file on first use, rotates it when the line would pass the limit, appends the line.
/// Every failure is swallowed; a failed open silences the file for the rest of the process.
void append_log_line(LogFile& log, std::string_view line);

/// Closes the handle, for tests that look at the files afterwards.
void close_log_file(LogFile& log);

}  // namespace korrimand
