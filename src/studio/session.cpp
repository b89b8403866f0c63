/*
 * Keeps StudioApp's document state: undo and redo stacks of whole-document snapshots, a pending
 * text edit that becomes one undo step when committed, the status line and the record of what was
 * last saved. take_saved_fingerprint stores each profile's JSON text by file name; unsaved counts,
 * what save writes and which old files it removes are worked out against that map. Edits call
 * record_undo before changing anything and refresh_unsaved after, and step, commit_text_edit and
 * save follow the same order themselves.
 */
#include "studio/session.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.h"
#include "base/utf8_path.h"
#include "profile/library.h"
#include "profile/profile_json.h"
#include "profile/profile_rules.h"
#include "profile/profiles_folder.h"
#include "studio/profile_order.h"
#include "studio/tile_problems.h"

namespace korrimand::studio {
namespace {

UndoEntry snapshot(const StudioApp& app, std::string label) {
  // All profiles, the grid and the selection are copied; removed_entry starts empty and is filled
  // by callers that need it.
  return UndoEntry{std::move(label), app.profiles, app.grid, app.selection, {}};
}

void push_capped(std::deque<UndoEntry>& stack, UndoEntry entry) {
  // At max_undo_steps the oldest step is dropped to make room.
  if (stack.size() >= max_undo_steps) stack.pop_front();
  stack.push_back(std::move(entry));
}

// A profile that cannot be written (invalid UTF-8) gets a text no saved file has, so it counts as changed.
std::string profile_text(const Profile& profile) { return profile_to_json(profile).value_or(std::string(1, '\0')); }

// An empty folder gives the bare file name, the key used in saved_texts.
std::string file_name_of(const Profile& profile) { return utf8_of(profile_file({}, profile.name)); }

std::vector<std::string> profile_file_names(const StudioApp& app) {
  std::vector<std::string> names;
  for (const auto& profile : app.profiles) names.push_back(file_name_of(profile));
  return names;
}

bool is_changed(const StudioApp& app, const Profile& profile) {
  const auto saved = app.saved_texts.find(file_name_of(profile));
  // A profile with no saved text under its file name, new or renamed, counts as changed.
  return saved == app.saved_texts.end() || saved->second != profile_text(profile);
}

std::vector<std::size_t> changed_profiles(const StudioApp& app) {
  std::vector<std::size_t> changed;
  for (std::size_t index = 0; index < app.profiles.size(); ++index) {
    if (is_changed(app, app.profiles[index])) changed.push_back(index);
  }
  return changed;
}

// Files of profiles deleted or renamed since, by name; a case-only rename is told apart only at save.
std::size_t orphaned_file_count(const StudioApp& app) {
  const auto current = profile_file_names(app);
  // Counts saved file names that no current profile has.
  return static_cast<std::size_t>(std::ranges::count_if(app.saved_texts, [&current](const auto& saved) {
    return std::ranges::find(current, saved.first) == current.end();
  }));
}

// A file the user removed behind Studio's back is written again, changed or not.
std::vector<Profile> profiles_to_write(const StudioApp& app) {
  std::vector<Profile> profiles;
  for (const auto& profile : app.profiles) {
    std::error_code error;
    // A failed existence check reads as missing, so the profile is written.
    if (is_changed(app, profile) || !std::filesystem::exists(profile_file(app.profiles_folder, profile.name), error)) {
      profiles.push_back(profile);
    }
  }
  return profiles;
}

std::vector<std::string> split_programs(std::string_view text) {
  std::vector<std::string> programs;
  for (const auto piece : split(text, ',')) {
    // Example: " a.exe, ,b " gives {"a.exe", "b"}; empty pieces are dropped.
    const auto program = trim(piece);
    if (!program.empty()) programs.emplace_back(program);
  }
  return programs;
}

void write_library(StudioApp& app) {
  if (auto saved = save_library(app.profiles_folder, app.user_library); !saved) {
    set_status(app, StatusKind::error, fmt::format("the library did not save: {}", saved.error()));
  }
}

// Undo puts a removed library entry back where it stood; redo takes it out again.
void replay_library_removal(StudioApp& app, const RemovedEntry& removed, bool put_back) {
  auto& entries = app.user_library;
  if (put_back) {
    // The place is clamped to the list's end in case the list is shorter now.
    const auto at = std::min(removed.position, entries.size());
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), removed.entry);
  } else if (removed.position < entries.size() && entries[removed.position] == removed.entry) {
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(removed.position));
  }
}

void apply_grid(StudioApp& app, GridRaw grid) {
  // Only a real change writes settings, so steps that keep the grid touch no file.
  if (grid == app.grid) return;
  app.grid = grid;
  app.settings.grid = grid;
  if (auto saved = save_settings(app.data_folder, app.settings); !saved) {
    set_status(app, StatusKind::error, fmt::format("the grid did not save: {}", saved.error()));
  }
}

// Moves the newest entry of `from` onto the document, keeping the current document on `to`.
void step(StudioApp& app, std::deque<UndoEntry>& from, std::deque<UndoEntry>& to, bool undoing) {
  const auto* const nothing = undoing ? "nothing to undo" : "nothing to redo";
  // For undo, a differing pending text is committed here and becomes the step undone; committing
  // also empties the redo stack.
  commit_text_edit(app);
  if (from.empty()) {
    set_status(app, StatusKind::info, nothing);
    return;
  }
  auto entry = std::move(from.back());
  from.pop_back();
  // The current document goes on the other stack under the same label and library removal, so
  // stepping back replays the same step.
  auto current = snapshot(app, entry.label);
  current.removed_entry = entry.removed_entry;
  push_capped(to, std::move(current));

  app.profiles = std::move(entry.profiles);
  app.selection = entry.selection;
  set_status(app, StatusKind::ok, fmt::format("{}: {}", undoing ? "undid" : "redid", entry.label));
  // Comes before clamp_selection, which bounds the tile by app.grid.
  apply_grid(app, entry.grid);
  clamp_selection(app);
  if (entry.removed_entry) {
    // Undo puts the entry back; redo takes it out again.
    replay_library_removal(app, *entry.removed_entry, undoing);
    write_library(app);
  }
  refresh_unsaved(app);
  // The pending text and any drag belonged to the replaced document.
  app.pending_edit.reset();
  app.drag = {};
}

std::string commit_message(TextField field, std::string_view old_name, std::string_view new_name) {
  switch (field) {
    case TextField::name: return fmt::format("renamed {} to {}", old_name, new_name);
    // The programs and title messages name the profile by its name before the edit.
    case TextField::programs: return fmt::format("changed which programs pick {}", old_name);
    case TextField::title: return fmt::format("changed the title match for {}", old_name);
  }
  return {};
}

// The value a pending text would store, when it is acceptable.
std::optional<Profile> edited_profile(const StudioApp& app, const PendingTextEdit& edit) {
  auto profile = app.profiles[edit.profile];
  switch (edit.field) {
    case TextField::name:
      // A name check_profile_name rejects yields no profile at all.
      if (!check_profile_name(edit.text, app.profiles, edit.profile)) return std::nullopt;
      profile.name = std::string(trim(edit.text));
      break;
    case TextField::programs: profile.match = split_programs(edit.text); break;
    case TextField::title: profile.match_title = edit.text; break;
  }
  return profile;
}

bool pending_edit_differs(const StudioApp& app) {
  if (!app.pending_edit || app.pending_edit->profile >= app.profiles.size()) return false;
  const auto edited = edited_profile(app, *app.pending_edit);
  // A pending name that is not acceptable counts as different.
  return !edited || *edited != app.profiles[app.pending_edit->profile];
}

// Deleting a file that the save just wrote under another spelling (a case-only rename on a
// case-blind file system) would lose the profile.
bool is_written_file(const std::filesystem::path& old_file, const std::vector<std::string>& current,
                     const std::filesystem::path& folder) {
  for (const auto& name : current) {
    std::error_code error;
    // With an error_code, equivalent gives false when a path is missing or cannot be checked,
    // leaving the name test to decide.
    if (name == utf8_of(old_file.filename()) || std::filesystem::equivalent(old_file, folder / path_from_utf8(name), error)) {
      return true;
    }
  }
  return false;
}

int remove_renamed_files(StudioApp& app, const std::vector<std::string>& current) {
  int removed = 0;
  // saved_texts still holds the names from before this save; save calls this before
  // take_saved_fingerprint.
  for (const auto& [name, text] : app.saved_texts) {
    const auto old_file = app.profiles_folder / path_from_utf8(name);
    if (is_written_file(old_file, current, app.profiles_folder)) continue;
    std::error_code error;
    // A failed removal is skipped and not counted.
    if (std::filesystem::remove(old_file, error)) ++removed;
  }
  return removed;
}

}  // namespace

void set_status(StudioApp& app, StatusKind kind, std::string text) {
  app.status = StatusMessage{kind, std::move(text), Clock::now()};
}

StatusMessage shown_status(const StudioApp& app, Clock::time_point now) {
  // An ok message older than ok_message_life reads as "ready"; other kinds stay until replaced.
  if (app.status.kind == StatusKind::ok && now - app.status.at > ok_message_life) {
    return StatusMessage{StatusKind::info, "ready", app.status.at};
  }
  return app.status;
}

std::size_t unsaved_profile_count(const StudioApp& app) {
  const auto changed = changed_profiles(app);
  const auto under_new_names = static_cast<std::size_t>(std::ranges::count_if(
      changed, [&app](std::size_t index) { return !app.saved_texts.contains(file_name_of(app.profiles[index])); }));
  // Each file left behind by a rename pairs with a profile under a new name; the rest were deleted.
  const auto orphaned = orphaned_file_count(app);
  // Example: one profile renamed and another deleted: changed 1, under a new name 1, orphaned 2,
  // so 1 + (2 - 1) = 2.
  return changed.size() + (orphaned > under_new_names ? orphaned - under_new_names : 0);
}

void refresh_unsaved(StudioApp& app) {
  app.unsaved_profiles = unsaved_profile_count(app);
  app.unsaved = app.unsaved_profiles > 0;
}

void mark_dirty(StudioApp& app) {
  refresh_unsaved(app);
  // Sets the flag even when the count finds no profile changed.
  app.unsaved = true;
}

void take_saved_fingerprint(StudioApp& app) {
  app.saved_texts.clear();
  // Each profile's current JSON becomes its saved text, so every profile counts as unchanged until
  // edited.
  for (const auto& profile : app.profiles) app.saved_texts[file_name_of(profile)] = profile_text(profile);
  app.unsaved = false;
  app.unsaved_profiles = 0;
}

void record_undo(StudioApp& app, std::string label) {
  // Any new edit ends the chance to redo.
  app.redo_stack.clear();
  push_capped(app.undo_stack, snapshot(app, std::move(label)));
}

std::string text_field_value(const Profile& profile, TextField field) {
  switch (field) {
    case TextField::name: return profile.name;
    case TextField::programs: return fmt::format("{}", fmt::join(profile.match, ", "));
    case TextField::title: return profile.match_title;
  }
  return {};
}

std::optional<std::string> pending_edit_problem(const StudioApp& app) {
  // Only a name is checked; programs and title text have no problem message.
  if (!app.pending_edit || app.pending_edit->field != TextField::name) return std::nullopt;
  if (app.pending_edit->profile >= app.profiles.size()) return std::nullopt;
  auto checked = check_profile_name(app.pending_edit->text, app.profiles, app.pending_edit->profile);
  if (checked) return std::nullopt;
  return checked.error().render();
}

void edit_text(StudioApp& app, TextField field, std::string text) {
  const auto profile = app.selection.profile;
  // Switching field or profile commits the earlier text first, so each field's typing is its own
  // undo step.
  if (app.pending_edit && (app.pending_edit->field != field || app.pending_edit->profile != profile)) {
    commit_text_edit(app);
  }
  app.pending_edit = PendingTextEdit{field, profile, std::move(text)};
}

void commit_text_edit(StudioApp& app) {
  if (!app.pending_edit) return;
  const auto edit = std::move(*app.pending_edit);
  // Cleared before the commit, so nothing below sees an edit in progress.
  app.pending_edit.reset();
  if (edit.profile >= app.profiles.size()) return;
  const auto edited = edited_profile(app, edit);
  // An unacceptable name, or a value equal to what is stored, is dropped without an undo step.
  if (!edited || *edited == app.profiles[edit.profile]) return;
  // The label uses the profile's name before the edit is written.
  const auto label = commit_message(edit.field, app.profiles[edit.profile].name, edited->name);
  // The snapshot comes before the write, so undo brings back the old value.
  record_undo(app, label);
  app.profiles[edit.profile] = *edited;
  // A new name or title rule can move the profile in profile order.
  restore_profile_order(app);
  refresh_unsaved(app);
  set_status(app, StatusKind::ok, label);
}

void undo(StudioApp& app) { step(app, app.undo_stack, app.redo_stack, true); }

void redo(StudioApp& app) { step(app, app.redo_stack, app.undo_stack, false); }

std::string undo_hover(const StudioApp& app) {
  if (app.undo_stack.empty()) return "nothing to undo";
  // Undo commits a differing pending text first and then undoes it, so the hover names the typing
  // instead of the top entry.
  const auto& label = pending_edit_differs(app) ? std::string("what you are typing") : app.undo_stack.back().label;
  return fmt::format("Ctrl+Z - undo: {}", label);
}

std::string redo_hover(const StudioApp& app) {
  if (app.redo_stack.empty()) return "nothing to redo";
  return fmt::format("Ctrl+Y - redo: {}", app.redo_stack.back().label);
}

std::optional<std::string> save_blocked_reason(const StudioApp& app) {
  if (app.load_error) {
    // With the folder unread, the in-memory profiles may not match the disk, so save refuses.
    return fmt::format("the profiles folder did not read, so saving would write over it: {}", *app.load_error);
  }
  if (app.job && app.job->holds_deck) return "the deck is still busy with the last request";
  return std::nullopt;
}

void save(StudioApp& app) {
  commit_text_edit(app);
  if (const auto blocked = save_blocked_reason(app)) {
    set_status(app, StatusKind::error, *blocked);
    return;
  }
  // Chosen before writing; the status count reports these.
  const auto to_write = profiles_to_write(app);
  if (auto saved = save_profiles(app.profiles_folder, to_write); !saved) {
    set_status(app, StatusKind::error, fmt::format("save failed: {}", saved.error()));
    return;
  }
  // Old files go only after the new ones were written; is_written_file keeps any that is a current
  // profile's file.
  const auto removed = remove_renamed_files(app, profile_file_names(app));
  // Taken after removal, so saved_texts holds only the files now on disk.
  take_saved_fingerprint(app);
  const auto count = to_write.size();
  auto said = removed == 0 ? fmt::format("saved {} profile(s)", count)
                           : fmt::format("saved {} profile(s), removed {} renamed file(s)", count, removed);
  // Saving keeps what the user made, problems and all; sync is where they would stop the deck.
  const auto problems = count_tile_problems(app);
  if (problems == 0) {
    set_status(app, StatusKind::ok, std::move(said));
    return;
  }
  set_status(app, StatusKind::warning,
             fmt::format("{} - {} tile(s) with a problem, marked on the stage; sync refuses them until they are fixed",
                         said, problems));
}

void clamp_selection(StudioApp& app) {
  auto& selection = app.selection;
  if (app.profiles.empty()) {
    selection = {};
    return;
  }
  selection.profile = std::min(selection.profile, app.profiles.size() - 1);
  const auto pages = app.profiles[selection.profile].pages.size();
  // A profile with no pages leaves the page at 0.
  selection.page = pages == 0 ? 0 : std::min(selection.page, pages - 1);
  const auto tiles = static_cast<std::size_t>(app.grid.cols * app.grid.rows);
  // The tile is bounded by the current grid's size.
  selection.tile = std::min(selection.tile, tiles - 1);
}

}  // namespace korrimand::studio
