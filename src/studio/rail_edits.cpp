/*
 * Carries out the rail's edits on StudioApp and builds the library list it shows. Adding,
 * duplicating and deleting a profile each record an undo step before changing app.profiles, then
 * restore profile order, recount unsaved profiles and set the status; they do nothing at
 * max_profiles or, for delete, at the last profile. library_groups sorts built-in and user entries
 * into "Common", a group for one program and "Other", after a text filter. Removing a user entry
 * writes library.json at once.
 */
#include "studio/rail_edits.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/letter_case.h"
#include "profile/library.h"
#include "studio/profile_order.h"
#include "studio/session.h"

namespace korrimand::studio {
namespace {

Profile empty_profile(const StudioApp& app, std::string name) {
  Profile profile;
  profile.name = std::move(name);
  // One page of cols times rows default tiles; a 5 by 3 grid gives 15.
  profile.pages.emplace_back(static_cast<std::size_t>(app.grid.cols * app.grid.rows));
  return profile;
}

void append_profile(StudioApp& app, const std::string& label, Profile profile) {
  // The snapshot is taken before the push, so undoing restores the list without the new profile.
  record_undo(app, label);
  app.profiles.push_back(std::move(profile));
  // The selection points at the new profile at the end first; place_added_profile then carries it
  // to wherever ordering puts that profile.
  app.selection = Selection{app.profiles.size() - 1, 0, 0};
  place_added_profile(app);
  app.inspector = InspectorView::profile;
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, label);
}

// A library group's program matches a profile's program by name, ".exe" or not, in any case.
bool same_program(std::string_view a, std::string_view b) {
  const auto bare = [](std::string_view name) {
    const auto lower = ascii_lower(name);
    // Example: "Notepad.EXE" and "notepad" both become "notepad". Only a trailing ".exe" is
    // dropped.
    return lower.ends_with(".exe") ? lower.substr(0, lower.size() - 4) : lower;
  };
  return bare(a) == bare(b);
}

// The first of the selected profile's programs that has app entries wins; otherwise the program of
// the first app entry in list order, built-in before user; otherwise none.
std::optional<std::string> shown_program(const StudioApp& app, const std::vector<const Entry*>& entries) {
  const auto has_entries = [&](std::string_view program) {
    return std::ranges::any_of(entries, [&](const Entry* entry) {
      return entry->group.kind == LibraryGroup::Kind::app && same_program(entry->group.app, program);
    });
  };
  if (app.selection.profile < app.profiles.size()) {
    for (const auto& program : app.profiles[app.selection.profile].match) {
      if (has_entries(program)) return program;
    }
  }
  for (const auto* entry : entries) {
    if (entry->group.kind == LibraryGroup::Kind::app) return entry->group.app;
  }
  return std::nullopt;
}

bool passes_filter(const Entry& entry, const std::string& filter) {
  // `filter` arrives already lowered by library_groups, so only the entry's side is lowered here.
  // An empty filter lets every entry through.
  if (filter.empty()) return true;
  return unicode_lower(entry.name).find(filter) != std::string::npos ||
         unicode_lower(entry.tile.label).find(filter) != std::string::npos;
}

}  // namespace

std::string next_profile_name(const std::vector<Profile>& profiles) {
  for (int number = 1;; ++number) {
    auto name = fmt::format("new{}", number);
    // Case-blind, as profile names are: "NEW1.json" and "new1.json" are one file on Windows.
    const auto taken = [&](const Profile& profile) { return equal_ignoring_ascii_case(profile.name, name); };
    // Example: with "new1" and "NEW2" taken this returns "new3". The loop ends because the list
    // can take only finitely many names.
    if (std::ranges::none_of(profiles, taken)) return name;
  }
}

std::string profile_note(const StudioApp& app, std::size_t index) {
  const auto& profile = app.profiles[index];
  std::string follows;
  if (!profile.match.empty()) {
    follows = fmt::format("follows {}", fmt::join(profile.match, ", "));
  } else if (index == 0) {
    follows = "the fallback, when nothing else matches";
  } else {
    follows = "follows nothing yet - set it in the inspector";
  }
  return fmt::format("{} page(s) - {}", profile.pages.size(), follows);
}

void select_profile(StudioApp& app, std::size_t profile) {
  if (profile >= app.profiles.size()) return;
  // Reselecting the profile already selected keeps its page and tile.
  if (app.selection.profile != profile) app.selection = Selection{profile, 0, 0};
  app.inspector = InspectorView::profile;
}

void add_profile(StudioApp& app) {
  // At the cap nothing happens and no status is set; the rail disables its button there.
  if (app.profiles.size() >= max_profiles) return;
  auto name = next_profile_name(app.profiles);
  append_profile(app, fmt::format("added profile {}", name), empty_profile(app, name));
}

void duplicate_profile(StudioApp& app, std::size_t index) {
  if (app.profiles.size() >= max_profiles || index >= app.profiles.size()) return;
  auto copy = app.profiles[index];
  copy.name = next_profile_name(app.profiles);
  // Programs and title rule are cleared, so only the pages and tiles carry over and the copy
  // matches nothing.
  copy.match.clear();
  copy.match_title.clear();
  // The label first: the copy is moved into the call, and arguments are evaluated in no set order.
  auto label = fmt::format("duplicated {} as {}", app.profiles[index].name, copy.name);
  append_profile(app, label, std::move(copy));
}

void delete_profile(StudioApp& app, std::size_t index) {
  // Refused when one profile is left or the index is out of range.
  if (app.profiles.size() <= 1 || index >= app.profiles.size()) return;
  const auto label = fmt::format("deleted profile {}", app.profiles[index].name);
  record_undo(app, label);
  app.profiles.erase(app.profiles.begin() + static_cast<std::ptrdiff_t>(index));
  // The selection moves to the profile now at `index`, or to the new last one: deleting index 2 of
  // 3 selects 1.
  app.selection = Selection{std::min(index, app.profiles.size() - 1), 0, 0};
  // Runs after the erase and the new selection, with `index` counted in the numbering before the
  // erase.
  close_removed_profile(app, index);
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, label);
}

std::vector<ShownGroup> library_groups(const StudioApp& app, const std::vector<Entry>& builtin) {
  std::vector<ShownEntry> all;
  std::vector<const Entry*> entries;
  // Built-in entries carry no user_index, so only user entries get the removal menu. These
  // pointers point into `builtin` and app.user_library and hold only while those vectors are
  // unchanged.
  for (const auto& entry : builtin) all.push_back({&entry, std::nullopt});
  for (std::size_t index = 0; index < app.user_library.size(); ++index) all.push_back({&app.user_library[index], index});
  for (const auto& shown : all) entries.push_back(shown.entry);

  const auto program = shown_program(app, entries);
  // groups[0] is always "Common" and back() always "Other"; the program's group sits at 1 only
  // when a program was found, and only then is index 1 filled.
  std::vector<ShownGroup> groups{{"Common", {}}};
  if (program) groups.push_back({*program, {}});
  groups.push_back({"Other", {}});
  const auto filter = unicode_lower(app.library_filter);
  for (const auto& shown : all) {
    if (!passes_filter(*shown.entry, filter)) continue;
    const auto& group = shown.entry->group;
    if (group.kind == LibraryGroup::Kind::common) groups.front().entries.push_back(shown);
    if (group.kind == LibraryGroup::Kind::other) groups.back().entries.push_back(shown);
    // App entries for any other program appear in no group.
    if (group.kind == LibraryGroup::Kind::app && program && same_program(group.app, *program)) groups[1].entries.push_back(shown);
  }
  return groups;
}

void remove_library_entry(StudioApp& app, std::size_t user_index) {
  if (user_index >= app.user_library.size()) return;
  const auto label = fmt::format("{} removed from the library", app.user_library[user_index].name);
  record_undo(app, label);
  // The entry and its place ride on the step just pushed, so undo can put it back in library.json.
  app.undo_stack.back().removed_entry = RemovedEntry{app.user_library[user_index], user_index};
  app.user_library.erase(app.user_library.begin() + static_cast<std::ptrdiff_t>(user_index));
  // The ok status comes first and is replaced by the error if the save fails; the entry stays
  // removed in memory either way.
  set_status(app, StatusKind::ok, label);
  if (auto saved = save_library(app.profiles_folder, app.user_library); !saved) {
    set_status(app, StatusKind::error, fmt::format("the library did not save: {}", saved.error()));
  }
}

}  // namespace korrimand::studio
