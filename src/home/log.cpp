/*
 * Writes timestamped lines to the console and to a log file that rotates by size. log_line and
 * log_tagged_line stamp the local time and hand the formatted line to write_line. write_line
 * either counts the line for an active hold_back_lines on this thread, or echoes it to the console
 * when the flag is set. It then appends the line, under a lock, to one process-wide LogFile opened
 * on first use at log_path(). An untagged message that starts like a tag has its bracket escaped,
 * so line_tag recognises only lines that log_tagged_line wrote.
 */
#include "home/log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "home/data_dir.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/system.h"

namespace korrimand {
namespace {

// Atomic because log_line may run on any thread; it starts false, so nothing is echoed until
// set_console_flag(true).
std::atomic<bool> console_usable{false};

// Where this thread counts the lines it holds back, while hold_back_lines runs.
thread_local std::size_t* held_back_lines = nullptr;

// The size is measured before opening: a missing file reports an error and counts as 0. A null
// handle marks the file failed, and append_log_line then never opens it again.
void open_log_file(LogFile& log) {
  std::error_code error;
  const auto size = std::filesystem::file_size(log.path, error);
  log.size = error ? 0 : size;
  log.handle = platform::open_for_append(log.path);
  log.state = log.handle != nullptr ? LogFile::State::open : LogFile::State::failed;
}

// After closing, any old ".1" file is removed and the current file renamed onto it, each error
// ignored. open_log_file then starts the file again, and size is set to 0 afterwards.
void rotate_log_file(LogFile& log) {
  close_log_file(log);
  auto previous = log.path;
  previous += ".1";
  std::error_code ignored;
  std::filesystem::remove(previous, ignored);
  std::filesystem::rename(log.path, previous, ignored);
  open_log_file(log);
  log.size = 0;
}

bool is_tag_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// The length of the "[tag]" that `text` starts with, or 0.
std::size_t leading_tag_length(std::string_view text) {
  // Example: "[net] up" gives close 4 and inside "net", so 5. "[]" gives 0 (close is 1), and so
  // does "[Net]", since capitals are not tag characters.
  if (!text.starts_with('[')) return 0;
  const auto close = text.find(']');
  if (close == std::string_view::npos || close == 1) return 0;
  const auto inside = text.substr(1, close - 1);
  return std::ranges::all_of(inside, is_tag_character) ? close + 1 : 0;
}

std::string untagged(std::string_view message) {
  auto shown = escape_control_characters(message);
  // Escaping runs first, so the check sees the text as it will be written. Only the opening
  // bracket changes: "[pkg] x" becomes "\x5Bpkg] x".
  if (leading_tag_length(shown) != 0) shown.replace(0, 1, "\\x5B");
  return shown;
}

void write_line(std::string_view line) {
  // While hold_back_lines runs on this thread, the line is only counted and reaches neither the
  // console nor the file.
  if (held_back_lines != nullptr) {
    ++*held_back_lines;
    return;
  }
  if (console_flag()) platform::write_console(line);

  // Function-local statics shared by every thread. The lock guards only the file; the console
  // write above happens outside it.
  static std::mutex lock;
  static LogFile process_log;
  const std::lock_guard guard(lock);
  // The path is filled in only before the first open, so data_dir() is asked once per process
  // unless opening fails.
  if (process_log.state == LogFile::State::not_opened) process_log.path = log_path();
  append_log_line(process_log, line);
}

}  // namespace

std::filesystem::path log_path() { return data_dir() / "deck.log"; }

std::string escape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x20 and up pass through unchanged, including those above 0x7F such as UTF-8
    // sequences; only DEL and the control bytes are escaped. Example: ESC (0x1B) becomes "\x1B".
    if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += fmt::format("\\x{:02X}", byte);
    }
  }
  return out;
}

std::string format_log_line(int hour, int minute, int second, std::string_view message) {
  return fmt::format("{:02}:{:02}:{:02} {}\n", hour, minute, second, untagged(message));
}

std::string format_tagged_log_line(int hour, int minute, int second, std::string_view tag, std::string_view message) {
  // The tag is escaped but not checked against the tag characters, so line_tag may not recognise a
  // tag with capitals or spaces.
  return fmt::format("{:02}:{:02}:{:02} [{}] {}\n", hour, minute, second, escape_control_characters(tag),
                     escape_control_characters(message));
}

std::optional<std::string_view> line_tag(std::string_view line) {
  constexpr std::string_view stamp = "00:00:00 ";
  if (line.size() < stamp.size()) return std::nullopt;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    // A '0' in the stamp stands for any digit, and the ':' and ' ' must match exactly. Example:
    // "12:34:56 [net] up" gives message "[net] up", length 5, then " up", and returns "net".
    if (stamp[i] == '0' ? !digit : line[i] != stamp[i]) return std::nullopt;
  }
  const auto message = line.substr(stamp.size());
  const auto length = leading_tag_length(message);
  // A tag must be followed by a space, so a line that ends right after "]" has no tag.
  if (length == 0 || !message.substr(length).starts_with(' ')) return std::nullopt;
  return message.substr(1, length - 2);
}

void set_console_flag(bool usable) { console_usable.store(usable); }
bool console_flag() { return console_usable.load(); }

void append_log_line(LogFile& log, std::string_view line) {
  if (log.state == LogFile::State::not_opened) open_log_file(log);
  // The limit is checked before writing. Example: size 262,100 plus a 60-byte line exceeds
  // 262,144, so the file rotates first and the line starts the new file. A single line longer than
  // the limit is still written after rotating.
  if (log.state == LogFile::State::open && log.size + line.size() > log_rotation_limit) rotate_log_file(log);
  if (log.state != LogFile::State::open) return;
  // The size grows only when the whole line was written and flushed, so a short write leaves it
  // unchanged.
  if (std::fwrite(line.data(), 1, line.size(), log.handle) == line.size() && std::fflush(log.handle) == 0) {
    log.size += line.size();
  }
}

void close_log_file(LogFile& log) {
  if (log.handle != nullptr) std::fclose(log.handle);
  log.handle = nullptr;
  // An unopened file stays not_opened, so the next append opens it. An open one becomes failed,
  // and appends skip it until something opens it again (as rotate_log_file does).
  if (log.state == LogFile::State::open) log.state = LogFile::State::failed;
}

void console_line(std::string_view text) {
  if (console_flag()) platform::write_console(fmt::format("{}\n", text));
}

void log_line(std::string_view message) {
  const auto now = platform::local_time_now();
  write_line(format_log_line(now.hour, now.minute, now.second, message));
}

std::size_t hold_back_lines(const std::function<void()>& work) {
  std::size_t count = 0;
  // The outer pointer is saved and restored, so in nested calls the inner work's lines count only
  // in the inner total and are not added to the outer one.
  auto* const outer = std::exchange(held_back_lines, &count);
  work();
  held_back_lines = outer;
  return count;
}

void log_tagged_line(std::string_view tag, std::string_view message) {
  const auto now = platform::local_time_now();
  write_line(format_tagged_log_line(now.hour, now.minute, now.second, tag, message));
}

}  // namespace korrimand
