#pragma once
// deck-usage.tsv in the data folder: what the daemon records while the user has switched the usage log
// on (deck-usage.txt holds "1"), one record per line, fields separated by one tab, each line ending
// with a line feed:
//
//   press:  Unix seconds, "press", profile name, page (0-based), tile (0-based slot), "tap" or "hold"
//   app:    Unix seconds, "app", process name
//
// Tabs, line feeds and returns inside a name are written as spaces. Window titles are never recorded.
// The file is kept to its last 1 MiB of whole lines and rewritten whole after every record. The
// reader skips whatever does not parse: a file damaged by hand costs its damaged lines only.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korrimand::usage {

inline constexpr std::string_view usage_log_file = "deck-usage.tsv";
inline constexpr std::string_view usage_switch_file = "deck-usage.txt";
inline constexpr std::size_t usage_log_cap = 1048576;
/// The most the log is read of: a log kept under the cap never comes near it, and one beyond it
/// (not written by this program) is unreadable.
inline constexpr std::uint64_t usage_log_read_limit = 16 * usage_log_cap;

/// A tile of a profile: its page and its slot on the page.
struct TilePlace {
  std::uint8_t page = 0;
  std::uint8_t tile = 0;
  auto operator<=>(const TilePlace&) const = default;
};

/// The record of a press, without its line feed.
[[nodiscard]] std::string press_record(std::int64_t unix_seconds, std::string_view profile, int page, int tile,
                                       bool hold);

/// The record of a program that came to the front, without its line feed.
[[nodiscard]] std::string app_record(std::int64_t unix_seconds, std::string_view process);

/// The file's text with the record appended, then kept to its last `usage_log_cap` bytes cut forward to
/// a line start (empty when that tail holds no line feed).
[[nodiscard]] std::string append_record(std::string log, std::string_view record);

/// Appends the record to the usage log of `data_folder` when the switch file says on (read afresh at
/// every call). A log that cannot be read counts as empty; a failed write is ignored.
void record_usage(const std::filesystem::path& data_folder, std::string_view record);

/// One tap that the oracle learns from.
struct Tap {
  std::int64_t time = 0;
  TilePlace place;
  bool operator==(const Tap&) const = default;
};

/// The taps recorded under exactly this profile name, in file order. Holds, app records and lines
/// that do not parse (a time or numbers that are not decimals, a page or tile above 255, missing or
/// extra fields) are left out.
[[nodiscard]] std::vector<Tap> read_taps(std::string_view log, std::string_view profile);

}  // namespace korrimand::usage
