/*
 * Writes and reads the tab-separated usage log. press_record and app_record format one record,
 * append_record adds it with a line feed and trims the text to the cap, and record_usage does a
 * read, append, replace cycle only while the switch file reads on. read_taps splits the text into
 * lines and, through tap_of, keeps only tap records of one profile. Writer and reader share one
 * field order: time, kind, name, page, tile, and "tap" or "hold".
 */
#include "usage/usage_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "home/one_value_settings.h"
#include "platform/files.h"

namespace korrimand::usage {
namespace {

// A tab or a line break inside a name would cut the record into other fields or lines.
std::string field_text(std::string_view name) {
  std::string text(name);
  // Each character is replaced one for one, so the name keeps its length.
  std::ranges::replace_if(text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

// With the log 10 bytes over the cap, cut is 10. If byte 9 is a line feed, the tail already starts
// a line; otherwise everything up to the next line feed is dropped as well. cut is at least 1, so
// log[cut - 1] is in range.
std::string cap(std::string log) {
  if (log.size() <= usage_log_cap) return log;
  const std::size_t cut = log.size() - usage_log_cap;
  if (log[cut - 1] == '\n') return log.substr(cut);
  const auto line_end = log.find('\n', cut);
  return line_end == std::string::npos ? std::string() : log.substr(line_end + 1);
}

// Decimal digits only: no sign, no spaces, nothing after them.
template <typename Number>
std::optional<Number> decimal(std::string_view text) {
  // The digit check rejects a leading '-' or '+', which from_chars would otherwise accept or stop
  // at.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for Number (e.g. a 20-digit time) makes from_chars report out of range and
  // is rejected.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint8_t> small_number(std::string_view text) {
  const auto value = decimal<unsigned>(text);
  // "256" is rejected, while "0255" is read as 255.
  if (!value || *value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

// The six fields of a press record, or fewer when the line has another count.
std::size_t split_fields(std::string_view line, std::array<std::string_view, 6>& fields) {
  std::size_t count = 0;
  while (true) {
    const auto tab = line.find('\t');
    // The count is checked before storing, so a seventh field is never written; returning 7 makes
    // the caller's comparison with 6 fail. A line with no tab gives one field.
    if (count == fields.size()) return count + 1;  // one too many
    fields[count++] = line.substr(0, tab);
    if (tab == std::string_view::npos) return count;
    line.remove_prefix(tab + 1);
  }
}

std::optional<Tap> tap_of(std::string_view line, std::string_view profile) {
  std::array<std::string_view, 6> fields;
  if (split_fields(line, fields) != fields.size()) return std::nullopt;
  // Hold presses, app records and other profiles' lines are dropped here, before any number is
  // parsed.
  if (fields[1] != "press" || fields[5] != "tap" || fields[2] != profile) return std::nullopt;
  const auto time = decimal<std::int64_t>(fields[0]);
  const auto page = small_number(fields[3]);
  const auto tile = small_number(fields[4]);
  if (!time || !page || !tile) return std::nullopt;
  return Tap{*time, TilePlace{*page, *tile}};
}

}  // namespace

std::string press_record(std::int64_t unix_seconds, std::string_view profile, int page, int tile, bool hold) {
  // page and tile are written unchecked as ints; the reader drops a record whose page or tile is
  // negative or above 255.
  return fmt::format("{}\tpress\t{}\t{}\t{}\t{}", unix_seconds, field_text(profile), page, tile, hold ? "hold" : "tap");
}

std::string app_record(std::int64_t unix_seconds, std::string_view process) {
  return fmt::format("{}\tapp\t{}", unix_seconds, field_text(process));
}

std::string append_record(std::string log, std::string_view record) {
  log.append(record);
  log.push_back('\n');
  // The cap is applied after appending, so the oldest lines go first.
  return cap(std::move(log));
}

void record_usage(const std::filesystem::path& data_folder, std::string_view record) {
  const auto switch_text = platform::read_file(data_folder / usage_switch_file, setting_file_limit);
  if (!read_usage_switch(switch_text ? std::optional<std::string_view>(*switch_text) : std::nullopt)) return;
  const auto file = data_folder / usage_log_file;
  // An unreadable log counts as empty, so the file is replaced by the new record alone. The
  // replace result is ignored.
  auto log = platform::read_file(file, usage_log_read_limit).value_or(std::string());
  (void)platform::replace_file(file, append_record(std::move(log), record));
}

std::vector<Tap> read_taps(std::string_view log, std::string_view profile) {
  std::vector<Tap> taps;
  while (!log.empty()) {
    const auto end = log.find('\n');
    if (const auto tap = tap_of(log.substr(0, end), profile)) taps.push_back(*tap);
    // A last line without a line feed is still parsed.
    if (end == std::string_view::npos) break;
    log.remove_prefix(end + 1);
  }
  return taps;
}

}  // namespace korrimand::usage
