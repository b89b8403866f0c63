/*
 * Splits state-file text into lines and tab-separated fields, and writes a state file whole into
 * the data folder.
 */
#include "actions/tsv.h"

#include "platform/files.h"

namespace korrimand::actions {
namespace {

// Every separator splits, so empty parts are kept: "a\t\tb" gives "a", "", "b", and empty text
// gives one empty part.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

bool fits_in_a_field(std::string_view text) { return text.find_first_of("\t\n") == std::string_view::npos; }

std::vector<std::vector<std::string_view>> tsv_lines(std::string_view text) {
  std::vector<std::vector<std::string_view>> lines;
  // Empty lines, including the one after a final line feed, are dropped.
  for (const auto line : split_at(text, '\n')) {
    if (!line.empty()) lines.push_back(split_at(line, '\t'));
  }
  return lines;
}

void write_state_file(const std::filesystem::path& data_folder, std::string_view name, std::string_view text) {
  // An empty folder means the state was never loaded from disk, so nothing is written.
  if (data_folder.empty()) return;
  std::error_code ignored;
  // A folder that cannot be made is ignored; the write below then fails and is ignored too.
  std::filesystem::create_directories(data_folder, ignored);
  (void)platform::replace_file(data_folder / name, text);
}

}  // namespace korrimand::actions
