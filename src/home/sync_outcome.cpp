/*
 * Keeps the daemon's last sync outcome as one tab-separated line: number, kind name and text.
 * write_sync_outcome first reads the current file to pick the next number, flattens line breaks so
 * the text stays one field, and replaces the file whole. read_sync_outcome returns nothing for a
 * missing, unreadable or malformed line.
 */
#include "home/sync_outcome.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "base/utf8_path.h"
#include "platform/files.h"

namespace korrimand {
namespace {

constexpr std::uint64_t sync_outcome_limit = 64 * 1024;
// The names are in the enum's order, so an index here is the enum value and the casts in both
// directions depend on that.
constexpr std::array<std::string_view, 3> kind_names{"ok", "warning", "error"};

std::optional<SyncOutcome> parse_sync_outcome(std::string_view line) {
  const auto first_tab = line.find('\t');
  // Without a first tab the second search starts at the end, finds nothing, and the line is
  // rejected.
  const auto second_tab = line.find('\t', first_tab == std::string_view::npos ? line.size() : first_tab + 1);
  if (second_tab == std::string_view::npos) return std::nullopt;
  SyncOutcome outcome;
  const auto number = line.substr(0, first_tab);
  const auto [end, failure] = std::from_chars(number.data(), number.data() + number.size(), outcome.number);
  // The whole first field must be digits: "7x" or an empty field is rejected. Example:
  // "7\twarning\tno deck\n" gives 7, warning, "no deck".
  if (failure != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  const auto kind = std::ranges::find(kind_names, line.substr(first_tab + 1, second_tab - first_tab - 1));
  if (kind == kind_names.end()) return std::nullopt;
  outcome.kind = static_cast<SyncOutcomeKind>(kind - kind_names.begin());
  // Everything after the second tab is the text, so further tabs stay in it; only one trailing
  // line feed is dropped.
  outcome.text = std::string(line.substr(second_tab + 1));
  if (outcome.text.ends_with('\n')) outcome.text.pop_back();
  return outcome;
}

}  // namespace

std::optional<SyncOutcome> read_sync_outcome(const std::filesystem::path& data_folder) {
  const auto text = platform::read_file(data_folder / sync_outcome_file, sync_outcome_limit);
  if (!text) return std::nullopt;
  return parse_sync_outcome(*text);
}

Status write_sync_outcome(const std::filesystem::path& data_folder, SyncOutcomeKind kind, std::string_view text) {
  const auto last = read_sync_outcome(data_folder);
  std::string one_line(text);
  std::ranges::replace_if(one_line, [](char c) { return c == '\n' || c == '\r'; }, ' ');
  // A missing or unparseable file restarts the count at 1. "\r\n" in the text becomes two spaces.
  const auto line = fmt::format("{}\t{}\t{}\n", last ? last->number + 1 : 1,
                                kind_names[static_cast<std::size_t>(kind)], one_line);
  const auto path = data_folder / sync_outcome_file;
  return context(platform::replace_file(path, line), "writing {}", utf8_of(path));
}

}  // namespace korrimand
