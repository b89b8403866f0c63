#include "home/log.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "home/data_dir.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/system.h"

namespace korrimand {
namespace {

std::atomic<bool> console_usable{false};

void open_log_file(LogFile& log) {
  std::error_code error;
  const auto size = std::filesystem::file_size(log.path, error);
  log.size = error ? 0 : size;
  log.handle = platform::open_for_append(log.path);
  log.state = log.handle != nullptr ? LogFile::State::open : LogFile::State::failed;
}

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

}  // namespace

std::filesystem::path log_path() { return data_dir() / "deck.log"; }

std::string escape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
  return fmt::format("{:02}:{:02}:{:02} {}\n", hour, minute, second, escape_control_characters(message));
}

void set_console_flag(bool usable) { console_usable.store(usable); }
bool console_flag() { return console_usable.load(); }

void append_log_line(LogFile& log, std::string_view line) {
  if (log.state == LogFile::State::not_opened) open_log_file(log);
  if (log.state == LogFile::State::open && log.size + line.size() > log_rotation_limit) rotate_log_file(log);
  if (log.state != LogFile::State::open) return;
  if (std::fwrite(line.data(), 1, line.size(), log.handle) == line.size() && std::fflush(log.handle) == 0) {
    log.size += line.size();
  }
}

void close_log_file(LogFile& log) {
  if (log.handle != nullptr) std::fclose(log.handle);
  log.handle = nullptr;
  if (log.state == LogFile::State::open) log.state = LogFile::State::failed;
}

void console_line(std::string_view text) {
  if (console_flag()) platform::write_console(fmt::format("{}\n", text));
}

void log_line(std::string_view message) {
  const auto now = platform::local_time_now();
  const auto line = format_log_line(now.hour, now.minute, now.second, message);
  if (console_flag()) platform::write_console(line);

  static std::mutex lock;
  static LogFile process_log;
  const std::lock_guard guard(lock);
  if (process_log.state == LogFile::State::not_opened) process_log.path = log_path();
  append_log_line(process_log, line);
}

}  // namespace korrimand
