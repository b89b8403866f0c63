#include "actions/toggles.h"

#include <mutex>

#include "actions/tsv.h"
#include "base/text.h"
#include "home/data_dir.h"
#include "platform/files.h"

namespace korrimand::actions {
namespace {

std::mutex toggles_lock;
ToggleMap toggles;
// Writers take this one around the text and the write, so the file always ends with the last flip;
// readers of the map never wait for the disk.
std::mutex toggles_file_lock;

void write_toggles_file() {
  const std::scoped_lock writing(toggles_file_lock);
  std::string text;
  {
    const std::scoped_lock reading(toggles_lock);
    text = format_toggles(toggles);
  }
  (void)platform::replace_file(data_dir() / toggles_file_name, text);
}

}  // namespace

ToggleMap parse_toggles(std::string_view text) {
  ToggleMap parsed;
  for (const auto& fields : tsv_lines(text)) {
    if (fields.size() < 2) continue;
    parsed[std::string(fields[0])] = trim(fields[1]) == "1";
  }
  return parsed;
}

std::string format_toggles(const ToggleMap& map) {
  std::string text;
  for (const auto& [name, on] : map) {
    if (fits_in_a_field(name)) text += fmt::format("{}\t{}\n", name, on ? 1 : 0);
  }
  return text;
}

void load_toggles(const std::filesystem::path& data_folder) {
  const auto text = platform::read_file(data_folder / toggles_file_name, state_file_limit);
  ToggleMap loaded = text ? parse_toggles(*text) : ToggleMap{};
  const std::scoped_lock guard(toggles_lock);
  toggles = std::move(loaded);
}

bool toggle_state(std::string_view name) {
  const std::scoped_lock guard(toggles_lock);
  const auto found = toggles.find(name);
  return found != toggles.end() && found->second;
}

ToggleMap all_toggles() {
  const std::scoped_lock guard(toggles_lock);
  return toggles;
}

bool flip_toggle(std::string_view name) {
  bool now_on = false;
  {
    const std::scoped_lock guard(toggles_lock);
    const auto [entry, added] = toggles.try_emplace(std::string(name), false);
    entry->second = !entry->second;
    now_on = entry->second;
  }
  write_toggles_file();
  return now_on;
}

}  // namespace korrimand::actions
