#pragma once
// The rail: the profiles (added, duplicated, deleted, selected) and the tile library's groups,
// filter and removals.

#include <string>
#include <vector>

#include "studio/studio_app.h"

namespace korrimand::studio {

/// "new{n}" with the first n from 1 that no profile is called.
[[nodiscard]] std::string next_profile_name(const std::vector<Profile>& profiles);
/// The rail's second line for a profile: "{} page(s) - {}" with what it follows.
[[nodiscard]] std::string profile_note(const StudioApp& app, std::size_t profile);

/// Selects a profile (its first page and tile when it was not selected) and turns the inspector to it.
void select_profile(StudioApp& app, std::size_t profile);
void add_profile(StudioApp& app);
void duplicate_profile(StudioApp& app, std::size_t profile);
void delete_profile(StudioApp& app, std::size_t profile);

/// One library entry as the rail lists it; `user_index` is its place in library.json, when it is there.
struct ShownEntry {
  const Entry* entry = nullptr;
  std::optional<std::size_t> user_index{};
};

struct ShownGroup {
  std::string title{};  ///< "Common", the program's name, "Other"
  std::vector<ShownEntry> entries{};
};

/// The groups the rail shows, built-in entries before the user's, with the filter applied.
[[nodiscard]] std::vector<ShownGroup> library_groups(const StudioApp& app, const std::vector<Entry>& builtin);
/// Takes an entry out of library.json, as an undo step that puts it back.
void remove_library_entry(StudioApp& app, std::size_t user_index);

}  // namespace korrimand::studio
