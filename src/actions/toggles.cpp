/*
 * Keeps named on/off states in a ToggleMap that is loaded from a tab-separated file in the data
 * folder and rewritten whole on every flip.
 */
#include "actions/toggles.h"

#include "actions/tsv.h"
#include "base/text.h"
#include "platform/files.h"

namespace korrimand::actions {

ToggleMap parse_toggles(std::string_view text) {
  ToggleMap parsed;
  for (const auto& fields : tsv_lines(text)) {
    if (fields.size() < 2) continue;
    // Anything but "1" reads as off, and a later duplicate line wins.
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

Toggles load_toggles(const std::filesystem::path& data_folder) {
  const auto text = platform::read_file(data_folder / toggles_file_name, state_file_limit);
  return {text ? parse_toggles(*text) : ToggleMap{}, data_folder};
}

bool toggle_state(const Toggles& toggles, std::string_view name) {
  const auto found = toggles.states.find(name);
  return found != toggles.states.end() && found->second;
}

bool flip_toggle(Toggles& toggles, std::string_view name) {
  // A new name is added as off, so its first flip turns it on.
  const auto [entry, added] = toggles.states.try_emplace(std::string(name), false);
  entry->second = !entry->second;
  // The file is rewritten before the new state is returned; a failed write leaves the memory state
  // changed.
  write_state_file(toggles.folder, toggles_file_name, format_toggles(toggles.states));
  return entry->second;
}

}  // namespace korrimand::actions
